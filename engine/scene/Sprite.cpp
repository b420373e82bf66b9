/*
 * Keeps one textured quad ready to be drawn alone or copied into a batch's atlas. Texture,
 * rectangle, flip and frame changes pass through setTextureRect or setTextureCoords, which write
 * corner positions and texture coordinates into quad_, while updateColor writes the vertex
 * colours. Alone, draw sends quad_ to GL. In a batch, draw does nothing and updateTransform
 * carries the quad through the parent transform into the atlas, but only while dirty_ is set, so a
 * setter that alters what is shown has to set it.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/gl/GLStateCache.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace engine {
namespace {

// Null gives an empty rectangle, so the one-argument createWithTexture can pass null on and leave
// the refusal to the other form.
Rect wholeTexture(Texture2D* texture) { return texture ? Rect(Point(), texture->getContentSize()) : Rect(); }

void placeVertex(V3F_C4B_T2F& vertex, float x, float y) {
  vertex.x = x;
  vertex.y = y;
  vertex.z = 0.f;
}

}  // namespace

Sprite* Sprite::create() { return createInitialized<Sprite>(); }

Sprite* Sprite::create(const std::string& file) {
  return createInitializedWith<Sprite>([&](Sprite* s) { return s->initWithFile(file, nullptr); });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
  return createInitializedWith<Sprite>([&](Sprite* s) { return s->initWithFile(file, &rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) { return createWithTexture(texture, wholeTexture(texture)); }

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
  // initWithTexture takes null as an empty sprite, so null has to be turned away here.
  if (!texture) {
    log("Sprite: no texture to make a sprite with");
    return nullptr;
  }
  return createInitializedWith<Sprite>([&](Sprite* s) { return s->initWithTexture(texture, rect, false); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  return createInitializedWith<Sprite>([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
  SpriteFrame* frame = SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
  return frame ? createWithSpriteFrame(frame) : nullptr;
}

// The texture is the one reference held here; the batch node and atlas are plain pointers that the
// batch clears through setBatchNode(nullptr).
Sprite::~Sprite() {
  if (texture_) texture_->release();
}

bool Sprite::init() { return initWithTexture(nullptr, Rect(), false); }

// Flips and frame offset are cleared before setTextureRect, which reads them to place the quad.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
  if (!NodeRGBA::init()) return false;
  setAnchorPoint(Point(0.5f, 0.5f));
  flipX_ = flipY_ = false;
  unflippedOffsetPositionFromCenter_ = Point();
  setTexture(texture);
  setTextureRect(rect, rotated, rect.size);
  return true;
}

bool Sprite::initWithFile(const std::string& file, const Rect* rect) {
  // The texture cache logs why a picture cannot be had.
  Texture2D* texture = TextureCache::sharedTextureCache()->addImage(file);
  // A null rect means the whole picture.
  return texture && initWithTexture(texture, rect ? *rect : wholeTexture(texture), false);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
  Texture2D* texture = frame ? frame->getTexture() : nullptr;
  if (!texture) {
    log("Sprite: no sprite frame, or its texture cannot be loaded");
    return false;
  }
  if (!initWithTexture(texture, frame->getRect(), frame->isRotated())) return false;
  // So far the content is only as big as the trimmed rectangle and has no offset; this puts in the
  // frame's original size and offset.
  setDisplayFrame(frame);
  return true;
}

void Sprite::setTexture(Texture2D* texture) {
  // GL names are compared, not pointers, so another Texture2D object with the same name passes;
  // null is refused too.
  if (batchNode_ && (!texture || texture->getName() != textureAtlas_->getTexture()->getName())) {
    log("Sprite: a batched sprite takes only its batch's texture");
    return;
  }
  if (texture == texture_) return;
  if (texture) texture->retain();
  if (texture_) texture_->release();
  texture_ = texture;
  // This overwrites the blend function, so a caller's setBlendFunc lasts only when it comes after
  // the change of texture.
  updateBlendFunc();
  // The rectangle stays in texels, so its coordinates follow the new texture's size.
  setTextureCoords();
  dirty_ = true;
}

void Sprite::updateBlendFunc() {
  // Premultiplied texels already carry their alpha in the colour.
  const bool premultiplied = texture_ && texture_->hasPremultipliedAlpha();
  blendFunc_ =
      premultiplied ? BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA} : BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  // A source factor of GL_ONE no longer applies the opacity to the colour, so updateColor has to
  // multiply it in; this flag tells it to.
  setOpacityModifyRGB(premultiplied);
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

// Centres the trimmed rectangle in the untrimmed content, then shifts it by the frame's offset.
// With content 100 x 80, rectangle 60 x 40 and offset (5, -3), the quad starts at (5 + 20, -3 +
// 20) = (25, 17) and ends at (85, 57). With flipX the offset becomes -5 and the quad spans x 15 to
// 75, the mirror image within the content.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
  rect_ = rect;
  rectRotated_ = rotated;
  setContentSize(untrimmedSize);
  setTextureCoords();

  Point offset = unflippedOffsetPositionFromCenter_;
  if (flipX_) offset.x = -offset.x;
  if (flipY_) offset.y = -offset.y;
  offsetPosition_ = Point(offset.x + (contentSize_.width - rect_.size.width) / 2.f,
                          offset.y + (contentSize_.height - rect_.size.height) / 2.f);
  const float x1 = offsetPosition_.x, y1 = offsetPosition_.y;
  const float x2 = x1 + rect_.size.width, y2 = y1 + rect_.size.height;
  placeVertex(quad_.bl, x1, y1);
  placeVertex(quad_.br, x2, y1);
  placeVertex(quad_.tl, x1, y2);
  placeVertex(quad_.tr, x2, y2);
  dirty_ = true;
}

void Sprite::setTextureCoords() {
  // Without a texture size there is nothing to divide by; the old coordinates stay until
  // setTexture calls this again.
  if (!texture_ || texture_->getWidth() == 0 || texture_->getHeight() == 0) return;
  const float w = static_cast<float>(texture_->getWidth());
  const float h = static_cast<float>(texture_->getHeight());
  // Texture rows run top first, so v grows downwards like the rectangle's y.
  const float spanX = rectRotated_ ? rect_.size.height : rect_.size.width;
  const float spanY = rectRotated_ ? rect_.size.width : rect_.size.height;
  // A 60 x 40 rectangle at (0, 0), stored turned in a 128 x 128 texture, covers 40 x 60 texels:
  // right is 40 / 128 = 0.3125 and bottom is 60 / 128 = 0.46875.
  float left = rect_.origin.x / w, right = (rect_.origin.x + spanX) / w;
  float top = rect_.origin.y / h, bottom = (rect_.origin.y + spanY) / h;
  if (rectRotated_) {
    // Stored turned a quarter clockwise: the picture's left edge is the stored top row.
    if (flipX_) std::swap(top, bottom);
    // The picture's horizontal axis runs along v here, so the two flips swap the opposite pairs
    // from the upright case.
    if (flipY_) std::swap(left, right);
    quad_.bl.u = left, quad_.bl.v = top;
    quad_.br.u = left, quad_.br.v = bottom;
    quad_.tl.u = right, quad_.tl.v = top;
    quad_.tr.u = right, quad_.tr.v = bottom;
  } else {
    if (flipX_) std::swap(left, right);
    if (flipY_) std::swap(top, bottom);
    quad_.bl.u = left, quad_.bl.v = bottom;
    quad_.br.u = right, quad_.br.v = bottom;
    quad_.tl.u = left, quad_.tl.v = top;
    quad_.tr.u = right, quad_.tr.v = top;
  }
}

void Sprite::updateColor() {
  const unsigned char a = getDisplayedOpacity();
  Color3B c = getDisplayedColor();
  // Premultiplied texels need a premultiplied vertex colour: red 200 at opacity 128 becomes 200 *
  // 128 / 255 = 100, rounded down.
  if (isOpacityModifyRGB()) {
    c = Color3B(static_cast<unsigned char>(c.r * a / 255), static_cast<unsigned char>(c.g * a / 255),
                static_cast<unsigned char>(c.b * a / 255));
  }
  for (V3F_C4B_T2F* v : {&quad_.bl, &quad_.br, &quad_.tl, &quad_.tr}) {
    v->r = c.r;
    v->g = c.g;
    v->b = c.b;
    v->a = a;
  }
  dirty_ = true;
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
  if (!frame) {
    log("Sprite: no sprite frame to display");
    return;
  }
  Texture2D* texture = frame->getTexture();
  if (texture != texture_) {
    setTexture(texture);
    // setTexture may have refused the texture because of the batch; leaving now keeps the old
    // frame whole instead of putting the new rectangle on the old texture.
    if (texture != texture_) return;
  }
  // The offset goes in first because setTextureRect places the quad from it.
  unflippedOffsetPositionFromCenter_ = frame->getOffset();
  setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

// Offset and original size are not compared, so two frames that differ only in trimming data count
// as the same.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
  return frame && texture_ && frame->getTexture() && frame->getTexture()->getName() == texture_->getName() &&
         frame->getRect() == rect_ && frame->isRotated() == rectRotated_;
}

SpriteFrame* Sprite::displayFrame() const {
  if (!texture_) return nullptr;
  // The unflipped offset is handed over, so showing this frame again on a flipped sprite does not
  // mirror it twice.
  return SpriteFrame::createWithTexture(texture_, rect_, rectRotated_, unflippedOffsetPositionFromCenter_,
                                        contentSize_);
}

void Sprite::setFlipX(bool flipX) {
  if (flipX_ == flipX) return;
  flipX_ = flipX;
  // Passing the current content size keeps a trimmed frame's original size, which the one-argument
  // form would replace with the rectangle's size.
  setTextureRect(rect_, rectRotated_, contentSize_);
}

void Sprite::setFlipY(bool flipY) {
  if (flipY_ == flipY) return;
  flipY_ = flipY;
  setTextureRect(rect_, rectRotated_, contentSize_);
}

// Leaving a batch also gives up the atlas index; on joining, the batch assigns the index itself.
// The sprite is marked dirty so that its quad gets written in the batch's space.
void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
  batchNode_ = batchNode;
  textureAtlas_ = batchNode ? batchNode->getTextureAtlas() : nullptr;
  if (!batchNode) atlasIndex_ = kSpriteIndexNotInitialized;
  dirty_ = true;
}

void Sprite::updateTransform() {
  if (!dirty_ || !textureAtlas_ || atlasIndex_ == kSpriteIndexNotInitialized) return;
  // The work is done on a copy: quad_ stays in node space, or each update would transform it
  // again.
  V3F_C4B_T2F_Quad quad = quad_;
  if (!visible_) {
    // A hidden sprite keeps its slot with a quad that covers nothing.
    for (V3F_C4B_T2F* v : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) placeVertex(*v, 0.f, 0.f);
  } else {
    const AffineTransform t = nodeToParentTransform();
    for (V3F_C4B_T2F* v : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
      const Point p = PointApplyAffineTransform(Point(v->x, v->y), t);
      placeVertex(*v, p.x, p.y);
    }
  }
  textureAtlas_->updateQuad(quad, atlasIndex_);
  dirty_ = false;
}

void Sprite::draw() {
  if (batchNode_ || !texture_ || !Director::getInstance()->isContextReady()) return;
  // The node's own program is tried first and the atlas default second; if neither can be used,
  // nothing is drawn.
  if (!useShaderProgram() && !TextureAtlas::useDefaultProgram()) return;
  GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
  GLStateCache::bindTexture2D(texture_->getName());
  TextureAtlas::setVertexPointers(&quad_);
  GLStateCache::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void Sprite::addChild(Node* child, int zOrder, int tag) {
  if (batchNode_) {
    log("Sprite: a batched sprite takes no children");
    return;
  }
  NodeRGBA::addChild(child, zOrder, tag);
}

// This and the setters below add only the dirty mark to the base behaviour; without it a batched
// sprite would keep its old quad in the atlas.
void Sprite::setPosition(const Point& position) {
  NodeRGBA::setPosition(position);
  dirty_ = true;
}

void Sprite::setAnchorPoint(const Point& anchorPoint) {
  NodeRGBA::setAnchorPoint(anchorPoint);
  dirty_ = true;
}

void Sprite::ignoreAnchorPointForPosition(bool ignore) {
  NodeRGBA::ignoreAnchorPointForPosition(ignore);
  dirty_ = true;
}

void Sprite::setScale(float scale) {
  NodeRGBA::setScale(scale);
  dirty_ = true;
}

void Sprite::setScaleX(float scaleX) {
  NodeRGBA::setScaleX(scaleX);
  dirty_ = true;
}

void Sprite::setScaleY(float scaleY) {
  NodeRGBA::setScaleY(scaleY);
  dirty_ = true;
}

void Sprite::setRotation(float rotation) {
  NodeRGBA::setRotation(rotation);
  dirty_ = true;
}

// Visibility counts as a quad change because in a batch it is updateTransform that collapses a
// hidden sprite's quad.
void Sprite::setVisible(bool visible) {
  NodeRGBA::setVisible(visible);
  dirty_ = true;
}

}  // namespace engine
