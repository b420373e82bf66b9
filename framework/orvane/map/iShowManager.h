// Owns the shows of one renderer and draws them in draw-order.
#pragma once

namespace cmap {

class iBackgroundShow;
class iSpriteShow;

class iShowManager {
public:
    virtual ~iShowManager() = default;
    virtual void SetViewSize(int w, int h) = 0;
    virtual iBackgroundShow* CreateBackground(int order) = 0;
    virtual void DestroyBackground(iBackgroundShow* show) = 0;
    virtual iSpriteShow* CreateSprite(int order) = 0;
    virtual void DestroySprite(iSpriteShow* show) = 0;
    virtual iBackgroundShow* GetBackground(int order) = 0;
    virtual iSpriteShow* GetSprite(int order) = 0;
    virtual void Render() = 0;
    virtual void Clear() = 0;
};

}  // namespace cmap
