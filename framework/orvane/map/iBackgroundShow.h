// A keyed set of positioned pictures; tile layers and meta layers draw through one.
#pragma once

#include "framework/orvane/map/iShow.h"

namespace engine {
class Texture2D;
}

namespace cmap {

class iBackgroundShow : public iShow {
public:
    // Each create reports whether it made a new entry (a taken key changes nothing).
    virtual bool create(int flag, int imageId, int key, int x, int y) = 0;
    virtual bool create(int flag, engine::Texture2D* texture, int key, int x, int y) = 0;
    // Adds an entry drawing a dynamic image under a fresh key and returns that key.
    virtual int CreateDynamic(int flag, int dynamicId, int x, int y) = 0;
    virtual void Remove(int key) = 0;
    virtual void updateTexture(int key, engine::Texture2D* texture) = 0;
};

}  // namespace cmap
