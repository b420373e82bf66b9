/*
 * Builds frames on either a texture in hand or the name of its file, and counts the reference a
 * frame keeps on its texture. Every create form ends in one of the two init methods, which refuse
 * a missing source before storing the geometry. With a file name nothing is loaded at creation:
 * the first getTexture fetches the picture and hands it to setTexture, the only place that assigns
 * the held texture.
 */
#include "engine/scene/SpriteFrame.h"

#include "engine/base/Log.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
  // An untrimmed, upright picture: no offset, and the untrimmed size is the rectangle's own.
  return create(filename, rect, false, Point(), rect.size);
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Point& offset,
                                 const Size& originalSize) {
  return createInitializedWith<SpriteFrame>(
      [&](SpriteFrame* f) { return f->initWithTextureFilename(filename, rect, rotated, offset, originalSize); });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
  return createWithTexture(texture, rect, false, Point(), rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Point& offset,
                                            const Size& originalSize) {
  return createInitializedWith<SpriteFrame>(
      [&](SpriteFrame* f) { return f->initWithTexture(texture, rect, rotated, offset, originalSize); });
}

SpriteFrame::~SpriteFrame() {
  if (texture_) texture_->release();
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Point& offset,
                                  const Size& originalSize) {
  if (!texture) {
    log("SpriteFrame: no texture");
    return false;
  }
  setTexture(texture);
  rect_ = rect;
  rotated_ = rotated;
  offset_ = offset;
  originalSize_ = originalSize;
  return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Point& offset, const Size& originalSize) {
  if (filename.empty()) {
    log("SpriteFrame: no texture file name");
    return false;
  }
  textureFilename_ = filename;
  rect_ = rect;
  rotated_ = rotated;
  offset_ = offset;
  originalSize_ = originalSize;
  return true;
}

Texture2D* SpriteFrame::getTexture() {
  if (!texture_ && !textureFilename_.empty()) {
    // A failed load stores nothing, so the next call asks the texture cache again.
    if (Texture2D* texture = TextureCache::sharedTextureCache()->addImage(textureFilename_)) setTexture(texture);
  }
  return texture_;
}

void SpriteFrame::setTexture(Texture2D* texture) {
  // Retained before the old one is released: if both are the same texture, releasing first could
  // drop its last reference.
  if (texture) texture->retain();
  if (texture_) texture_->release();
  texture_ = texture;
}

}  // namespace engine
