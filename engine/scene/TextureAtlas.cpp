/*
 * Keeps quads in drawing order beside an index array built ahead for the whole capacity, and draws
 * them all at once. An index depends only on a quad's position, so inserting, moving or removing
 * quads needs no index changes; resizeCapacity alone writes them. Drawing binds the texture,
 * points the attributes at the quads and hands over the indices. The program must be in use
 * beforehand, for instance through useDefaultProgram.
 */
#include "engine/scene/TextureAtlas.h"

#include <cstddef>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/ShaderCache.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace engine {
TextureAtlas* TextureAtlas::create(const std::string& file, unsigned int capacity) {
  return createInitializedWith<TextureAtlas>([&](TextureAtlas* a) { return a->initWithFile(file, capacity); });
}

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, unsigned int capacity) {
  return createInitializedWith<TextureAtlas>([&](TextureAtlas* a) { return a->initWithTexture(texture, capacity); });
}

TextureAtlas::~TextureAtlas() {
  if (texture_) texture_->release();
}

bool TextureAtlas::initWithFile(const std::string& file, unsigned int capacity) {
  // The texture cache logs why a picture cannot be had.
  Texture2D* texture = TextureCache::sharedTextureCache()->addImage(file);
  return texture && initWithTexture(texture, capacity);
}

bool TextureAtlas::initWithTexture(Texture2D* texture, unsigned int capacity) {
  if (!texture) {
    log("TextureAtlas: no texture");
    return false;
  }
  setTexture(texture);
  // Emptied first, as resizeCapacity refuses a capacity below the quads held. Indices left from
  // before stay valid for new quads.
  quads_.clear();
  capacity_ = 0;
  return resizeCapacity(capacity);
}

void TextureAtlas::setTexture(Texture2D* texture) {
  if (!KV_CHECK(texture)) return;
  texture->retain();
  if (texture_) texture_->release();
  texture_ = texture;
}

// The limit itself is out of range; insertQuad passes the count plus one so that appending is
// allowed.
bool TextureAtlas::inRange(unsigned int index, unsigned int limit, const char* what) const {
  if (index < limit) return true;
  log("TextureAtlas: %s index %u is out of range (%u quads)", what, index, getTotalQuads());
  return false;
}

bool TextureAtlas::resizeCapacity(unsigned int capacity) {
  if (capacity < quads_.size() || capacity > kMaxQuads) {
    log("TextureAtlas: capacity %u does not fit %u quads (at most %u)", capacity, getTotalQuads(), kMaxQuads);
    return false;
  }
  capacity_ = capacity;
  quads_.reserve(capacity);
  // Quads that already have indices are skipped. Quad 2 gets 8, 9, 10 and 11, 10, 9; the last
  // possible quad, 16383, reaches vertex 65535, the largest GLushort.
  const size_t have = indices_.size() / 6;
  indices_.resize(static_cast<size_t>(capacity) * 6);
  // bl, br, tl and tr, tl, br: the two triangles of the strip order.
  constexpr unsigned int kCorners[6] = {0, 1, 2, 3, 2, 1};
  for (size_t i = have; i < capacity; ++i) {
    for (size_t k = 0; k < 6; ++k) indices_[i * 6 + k] = static_cast<GLushort>(i * 4 + kCorners[k]);
  }
  return true;
}

bool TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index) {
  if (!inRange(index, getTotalQuads() + 1, "insert")) return false;
  if (quads_.size() == capacity_) {
    // Grows by a third plus one, so 0 becomes 1 and 30 becomes 41, up to kMaxQuads. At that limit
    // the resize succeeds without adding room, which the second size test catches.
    const unsigned int grown = capacity_ + capacity_ / 3 + 1;
    if (!resizeCapacity(grown < kMaxQuads ? grown : kMaxQuads) || quads_.size() == capacity_) return false;
  }
  quads_.insert(quads_.begin() + index, quad);
  return true;
}

bool TextureAtlas::removeQuadAtIndex(unsigned int index) {
  if (!inRange(index, getTotalQuads(), "remove")) return false;
  quads_.erase(quads_.begin() + index);
  return true;
}

bool TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index) {
  if (!inRange(index, getTotalQuads(), "update")) return false;
  quads_[index] = quad;
  return true;
}

bool TextureAtlas::insertQuadFromIndex(unsigned int from, unsigned int to) {
  if (!inRange(from, getTotalQuads(), "move") || !inRange(to, getTotalQuads(), "move")) return false;
  // Copied out before the erase. The target is the index after the move: with A B C D, moving 0 to
  // 2 gives B C A D.
  const V3F_C4B_T2F_Quad quad = quads_[from];
  quads_.erase(quads_.begin() + from);
  quads_.insert(quads_.begin() + to, quad);
  return true;
}

bool TextureAtlas::useDefaultProgram() {
  GLProgram* program = ShaderCache::sharedShaderCache()->programForKey(kShaderPositionTextureColor);
  if (!KV_CHECK(program)) return false;
  Director* director = Director::getInstance();
  // Comes before the matrix is set, because GL ES 2 uniforms go to the program in use.
  program->use();
  program->setUniformForMVPMatrix(director->getProjectionMatrix() * director->getModelViewStack().top());
  return true;
}

void TextureAtlas::setVertexPointers(const V3F_C4B_T2F_Quad* quads) {
  GLStateCache::enableVertexAttribs(kVertexAttribFlagPosColorTex);
  // Client memory, so no buffer object may stay bound.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // GL reads these addresses at the draw call, so the array must neither move nor be freed before
  // then. A vertex takes 24 bytes, with the colour at 12 and the texture coordinates at 16; colour
  // bytes are normalised, 255 becoming 1.
  const auto* base = reinterpret_cast<const unsigned char*>(quads);
  const GLsizei stride = sizeof(V3F_C4B_T2F);
  glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(V3F_C4B_T2F, x));
  glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(V3F_C4B_T2F, r));
  glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(V3F_C4B_T2F, u));
}

void TextureAtlas::drawQuads() {
  if (quads_.empty() || !texture_) return;
  GLStateCache::bindTexture2D(texture_->getName());
  setVertexPointers(quads_.data());
  // With no element buffer bound, the indices argument is read as an address and not as a buffer
  // offset.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  GLStateCache::drawElements(GL_TRIANGLES, static_cast<GLsizei>(quads_.size() * 6), GL_UNSIGNED_SHORT, indices_.data());
}

}  // namespace engine
