// A map renderer: the show manager its layers register their shows with.
#pragma once

namespace cmap {

class iShowManager;

class iMapRender {
public:
    virtual ~iMapRender() = default;
    virtual void SetShowManager(iShowManager* manager) = 0;
    virtual iShowManager* GetShowManager() = 0;
};

}  // namespace cmap
