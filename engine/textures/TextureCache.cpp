#include "engine/textures/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/textures/Image.h"

namespace engine {
namespace {

TextureCache*& sharedCache() {
  static TextureCache* cache = nullptr;
  return cache;
}

}  // namespace

TextureCache* TextureCache::sharedTextureCache() {
  if (!sharedCache()) sharedCache() = new TextureCache();
  return sharedCache();
}

void TextureCache::purgeSharedTextureCache() {
  if (sharedCache()) sharedCache()->release();
  sharedCache() = nullptr;
}

TextureCache::~TextureCache() { removeAllTextures(); }

std::string TextureCache::keyForPath(const std::string& path) const {
  return FileUtils::getInstance()->fullPathForFilename(path);
}

Texture2D* TextureCache::addImage(const std::string& path) {
  if (path.empty()) {
    log("TextureCache: empty picture path");
    return nullptr;
  }
  const std::string key = keyForPath(path);
  if (Texture2D* cached = textureForKey(key)) return cached;
  // A picture the driver cannot take is refused from its header, before it is decoded; without a
  // context the upload refuses it.
  const int maxSide = Texture2D::maxTextureSide();
  Image image;
  if (!image.initWithImageFile(key, maxSide > 0 ? maxSide : Image::kMaxSide)) return nullptr;
  return addImage(&image, key);
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
  if (Texture2D* cached = textureForKey(key)) return cached;
  Texture2D* texture = new Texture2D();
  if (!texture->initWithImage(image)) {
    texture->release();
    return nullptr;
  }
  textures_[key] = texture;
  return texture;
}

bool TextureCache::reloadImage(const std::string& path) {
  Texture2D* texture = textureForKey(keyForPath(path));
  if (!texture) return false;
  const int maxSide = Texture2D::maxTextureSide();
  Image image;
  return image.initWithImageFile(keyForPath(path), maxSide > 0 ? maxSide : Image::kMaxSide) &&
         texture->initWithImage(&image, texture->getPixelFormat());
}

Texture2D* TextureCache::textureForKey(const std::string& key) const {
  auto it = textures_.find(key);
  return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeTexture(Texture2D* texture) {
  for (auto it = textures_.begin(); it != textures_.end(); ++it) {
    if (it->second == texture) {
      it->second->release();
      textures_.erase(it);
      return;
    }
  }
}

void TextureCache::removeTextureForKey(const std::string& key) {
  auto it = textures_.find(key);
  if (it == textures_.end()) it = textures_.find(keyForPath(key));
  if (it == textures_.end()) return;
  it->second->release();
  textures_.erase(it);
}

void TextureCache::removeAllTextures() {
  for (auto& entry : textures_) entry.second->release();
  textures_.clear();
}

void TextureCache::removeUnusedTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second->isSingleReference()) {
      it->second->release();
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
