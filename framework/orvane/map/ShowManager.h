// The shows of one renderer, kept sorted by draw-order number and drawn in that order each frame.
#pragma once

#include <memory>
#include <vector>

#include "framework/orvane/map/iShow.h"
#include "framework/orvane/map/iShowManager.h"

namespace cmap {


class ShowManager : public iShowManager {
public:
    ShowManager() = default;
    ~ShowManager() override;
    ShowManager(const ShowManager&) = delete;
    ShowManager& operator=(const ShowManager&) = delete;

    // Does nothing: shows draw in map pixels whatever the view.
    void SetViewSize(int w, int h) override;
    iBackgroundShow* CreateBackground(int order) override;
    // A show this manager does not hold is left alone (log line); null is ignored.
    void DestroyBackground(iBackgroundShow* show) override;
    iSpriteShow* CreateSprite(int order) override;
    void DestroySprite(iSpriteShow* show) override;
    // The first show of that kind with the number; null when there is none.
    iBackgroundShow* GetBackground(int order) override;
    iSpriteShow* GetSprite(int order) override;
    void Render() override;
    // Clears every show, deletes it and empties the sequence.
    void Clear() override;

protected:
    virtual iBackgroundShow* CreateBackgroundImp();

private:
    enum Kind { kBackground = 0, kSprite = 1 };
    struct Entry {
        int order;
        Kind kind;
        std::unique_ptr<iShow> show;
    };
    void insert(int order, Kind kind, iShow* show);
    void destroy(iShow* show, Kind kind);
    iShow* find(int order, Kind kind) const;

    // Equal numbers keep the order they were made in (a stable sort).
    std::vector<Entry> m_entries;
};

}  // namespace cmap
