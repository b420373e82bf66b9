/*
 * Turns picture ids into file paths through registered sets, keeps numbered pointers to sprites,
 * and uses the same file paths to find the cached textures it may evict.
 */
#include "framework/orvane/map/ImageSetInfo.h"

#include <cstdio>

#include "engine/platform/FileUtils.h"
#include "engine/textures/TextureCache.h"

namespace cmap {

bool ImageSetInfo::SetStaticImage(int setId, const char* prefix, const char* extension) {
    if (prefix == nullptr) return false;
    // Registering a set id again replaces the earlier prefix and extension.
    m_staticSets[setId] = StaticSet{prefix, extension != nullptr ? extension : ""};
    return true;
}

std::string ImageSetInfo::GetStaticImagePath(int imageId) const {
    const auto it = m_staticSets.find(imageId / 10000);
    if (it == m_staticSets.end()) return std::string();
    const int index = imageId % 10000;
    // The first call only measures; the second writes into a string of exactly that length, its
    // terminator landing on the string's own. For id 120034 with prefix "map/a" and extension
    // "png", set 12 and index 34 give "map/a00034.png".
    const int n = std::snprintf(nullptr, 0, "%s%.5d.%s", it->second.prefix.c_str(), index, it->second.extension.c_str());
    std::string path(static_cast<size_t>(n), '\0');
    std::snprintf(&path[0], path.size() + 1, "%s%.5d.%s", it->second.prefix.c_str(), index, it->second.extension.c_str());
    return path;
}

bool ImageSetInfo::checkStaticImagePath(int imageId) const { return m_staticSets.count(imageId / 10000) != 0; }

void ImageSetInfo::setStaticImage(int, engine::Texture2D*) {}

engine::Texture2D* ImageSetInfo::getStaticImage(int) { return nullptr; }

void ImageSetInfo::clearStaticImage(int imageId) {
    // Never loads a picture: only one already cached goes, and only when the cache alone holds it.
    const std::string path = GetStaticImagePath(imageId);
    if (path.empty()) return;
    engine::TextureCache* cache = engine::TextureCache::sharedTextureCache();
    engine::Texture2D* texture = cache->textureForKey(engine::FileUtils::getInstance()->fullPathForFilename(path));
    if (texture && texture->isSingleReference()) cache->removeTexture(texture);
}

void ImageSetInfo::clearStaticImage() {}

int ImageSetInfo::AddDynamicImage(engine::Sprite* sprite) {
    // Ids count up and are not reused, even after a removal or ClearDynamicImage, so a stale id
    // finds nothing instead of another sprite.
    const int id = m_nextDynamicId++;
    m_dynamicImages[id] = sprite;
    return id;
}

engine::Sprite* ImageSetInfo::GetDynamicImage(int id) {
    const auto it = m_dynamicImages.find(id);
    return it == m_dynamicImages.end() ? nullptr : it->second;
}

bool ImageSetInfo::RemoveDynamicImage(int id) { return m_dynamicImages.erase(id) != 0; }

void ImageSetInfo::ClearDynamicImage() { m_dynamicImages.clear(); }

}  // namespace cmap
