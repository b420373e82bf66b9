/*
 * Hands out a new sprite that has a head node but no body until load is called.
 */
#include "framework/orvane/render/RpgSprite.h"

namespace core {

RpgSprite* RpgSprite::create() {
    auto* sprite = new RpgSprite();
    sprite->autorelease();
    return sprite;
}

}  // namespace core
