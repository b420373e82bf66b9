// The image set of the GL renderer: drops a static picture's texture from the engine's texture cache
// once the reference its loader took is given back.
#pragma once

#include "framework/orvane/map/ImageSetInfo.h"

namespace cmap {

class GlImageSetInfo : public ImageSetInfo {
public:
    // Gives back one reference on the picture's cached texture (the one taken when it was delivered)
    // and removes it from the cache once only the cache holds it. A picture not cached, or of an
    // unregistered set, changes nothing.
    void clearStaticImage(int imageId) override;
    using ImageSetInfo::clearStaticImage;
};

}  // namespace cmap
