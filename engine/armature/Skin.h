// A bone's display picture: a sprite showing a named frame of the sprite-frame cache.
#pragma once

#include <string>

#include "engine/scene/Sprite.h"

namespace engine {

class Skin : public Sprite {
 public:
  // Null (with the cache's log line) when no frame has the name.
  static Skin* createWithSpriteFrameName(const std::string& frameName);
};

}  // namespace engine
