// A map renderer: holds the show manager its layers register their shows with.
#pragma once

#include "framework/orvane/map/iMapRender.h"

namespace cmap {

class MapRender : public iMapRender {
public:
    MapRender() = default;
    // Clears and deletes the show manager it owns.
    ~MapRender() override;
    MapRender(const MapRender&) = delete;
    MapRender& operator=(const MapRender&) = delete;

    // Takes ownership; an earlier, different manager is cleared and deleted.
    void SetShowManager(iShowManager* manager) override;
    iShowManager* GetShowManager() override { return m_showManager; }

private:
    iShowManager* m_showManager = nullptr;
};

}  // namespace cmap
