// The image set of the GL renderer. Its clearStaticImage is the base one: the texture load module
// gives back its own reference before it asks, so a picture leaves the cache only when nothing else
// holds it (dropping a further reference here freed textures that other cells still drew).
#pragma once

#include "framework/orvane/map/ImageSetInfo.h"

namespace cmap {

class GlImageSetInfo : public ImageSetInfo {};

}  // namespace cmap
