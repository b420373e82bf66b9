/*
 * Makes an autoreleased sprite from a cached frame name, giving null when the frame is missing or
 * the sprite cannot be initialised.
 */
#include "engine/armature/Skin.h"

#include "engine/scene/SpriteFrameCache.h"

namespace engine {

Skin* Skin::createWithSpriteFrameName(const std::string& frameName) {
  SpriteFrame* frame = SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName);
  if (!frame) return nullptr;
  auto* skin = new Skin();
  if (!skin->initWithSpriteFrame(frame)) {
    delete skin;
    return nullptr;
  }
  skin->autorelease();
  return skin;
}

}  // namespace engine
