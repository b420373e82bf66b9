/*
 * Finds the cached texture of a static picture by the path of its registered set and lets the
 * texture's retain count decide what is given up; an id without a registered set, or a picture
 * that is not cached, changes nothing.
 */
#include "framework/orvane/map/GlImageSetInfo.h"

#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/textures/TextureCache.h"

namespace cmap {

void GlImageSetInfo::clearStaticImage(int imageId) {
    const std::string path = GetStaticImagePath(imageId);
    if (path.empty()) return;
    engine::TextureCache* cache = engine::TextureCache::sharedTextureCache();
    // Loading an absent picture only to drop it again would change nothing.
    engine::Texture2D* texture = cache->textureForKey(engine::FileUtils::getInstance()->fullPathForFilename(path));
    if (texture == nullptr) return;
    const unsigned int count = texture->retainCount();
    if (count == 1) {
        cache->removeTexture(texture);
    } else if (count == 2) {
        texture->release();
        cache->removeTexture(texture);
    } else {
        texture->release();
    }
}

}  // namespace cmap
