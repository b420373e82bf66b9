// The character sprite scripts create: a RenderSprite as it is.
#pragma once

#include "framework/orvane/render/RenderSprite.h"

namespace core {

class RpgSprite : public RenderSprite {
public:
    // Autoreleased.
    static RpgSprite* create();
};

}  // namespace core
