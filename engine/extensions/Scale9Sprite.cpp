/*
 * Draws a picture as a grid of up to nine sprites, so that it can be resized while its corners
 * keep their size. The init and update paths end in usePicture, which takes the texture, rect,
 * rotation and trim, then sets the insets and the size. Both of those call layoutParts, which
 * throws the old sprites away and builds new ones in a batch node owned as a child. Insets and the
 * centre rect are measured from the top left of the untrimmed picture, while nodes are placed from
 * the bottom left, so the layout flips y. Colour and opacity are pushed to the parts after each
 * rebuild.
 */
#include "engine/extensions/Scale9Sprite.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace engine {

namespace {

// Nine parts fit the default capacity; one spare keeps a swap from growing it.
constexpr unsigned int kBatchCapacity = 10;

}  // namespace

Scale9Sprite* Scale9Sprite::create() { return createInitialized<Scale9Sprite>(); }

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
  return createInitializedWith<Scale9Sprite>([&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

// Empty rects are meaningful here: an empty picture rect becomes the whole texture in usePicture,
// and empty insets become equal thirds in setCapInsets.
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) { return create(file, rect, Rect()); }

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
  return create(file, Rect(), capInsets);
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) { return create(file, Rect(), Rect()); }

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
  return createInitializedWith<Scale9Sprite>([&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame) { return createWithSpriteFrame(frame, Rect()); }

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
  return createInitializedWith<Scale9Sprite>(
      [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name) {
  return createWithSpriteFrameName(name, Rect());
}

Scale9Sprite::Scale9Sprite() { setAnchorPoint(Point(0.5f, 0.5f)); }

Scale9Sprite::~Scale9Sprite() = default;

bool Scale9Sprite::init() { return NodeRGBA::init(); }

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
  return init() && updateWithBatchNode(batchNode, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
  return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
  // This batch node just loads and carries the texture; usePicture makes its own from it.
  SpriteBatchNode* batch = SpriteBatchNode::create(file, kBatchCapacity);
  if (!batch) {
    logWithPriority(LogPriority::Error, "Scale9Sprite::initWithFile: cannot load '%s'", file.c_str());
    return false;
  }
  return initWithBatchNode(batch, rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) { return initWithFile(file, Rect(), Rect()); }

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
  Texture2D* texture = frame ? frame->getTexture() : nullptr;
  if (!texture) {
    logWithPriority(LogPriority::Error, "Scale9Sprite::initWithSpriteFrame: no frame or no texture");
    return false;
  }
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, kBatchCapacity);
  // Calls usePicture directly because initWithBatchNode has no way to pass the frame's offset and
  // original size.
  return batch && init() &&
         usePicture(batch, frame->getRect(), frame->isRotated(), frame->getOffset(), frame->getOriginalSize(),
                    capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
  SpriteFrame* frame = SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
  if (!frame) {
    logWithPriority(LogPriority::Error, "Scale9Sprite::initWithSpriteFrameName: no frame '%s'", name.c_str());
    return false;
  }
  return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                       const Rect& capInsets) {
  // The zero original size is smaller than any real picture, so usePicture treats it as untrimmed.
  return usePicture(batchNode, rect, rotated, Point(), Size(), capInsets);
}

bool Scale9Sprite::usePicture(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Point& offset,
                              const Size& original, const Rect& capInsets) {
  // The checks up to the new batch node come before any change, so a failed call leaves the
  // present picture in place.
  Texture2D* texture = batchNode ? batchNode->getTexture() : nullptr;
  if (!texture) {
    logWithPriority(LogPriority::Error, "Scale9Sprite::updateWithBatchNode: no batch node or no texture");
    return false;
  }
  Rect picture = rect;
  if (picture.size.width <= 0 || picture.size.height <= 0) {
    const Size whole = texture->getContentSize();
    picture = Rect(0, 0, whole.width, whole.height);
  }
  // A fresh node is made so that the caller's batch node is not taken from its parent;
  // resizableSpriteWithCapInsets passes one that is still in use.
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, kBatchCapacity);
  if (!batch) return false;
  // The parts go before their batch node does, because parts_ holds plain pointers that would
  // dangle once the node frees its children.
  removeParts();
  if (batch_) batch_->removeFromParentAndCleanup(true);
  batch_ = batch;
  addChild(batch_);
  pictureRect_ = picture;
  rotated_ = rotated;
  // The offset moves the trimmed part's centre from the original's (y up); an original smaller than
  // the part is no trim.
  const bool trimmed = original.width >= picture.size.width && original.height >= picture.size.height &&
                       (original != picture.size || offset != Point());
  originalSize_ = trimmed ? original : picture.size;
  offset_ = trimmed ? offset : Point();
  // The texture's part within the original, measured from the top left. For an original of 100x80,
  // a part of 60x40 and an offset of (10, 5), left is 20 + 10 = 30 and top is 20 - 5 = 15; the y
  // offset is subtracted because it points up.
  trimmed_ = Rect((originalSize_.width - picture.size.width) / 2 + offset_.x,
                  (originalSize_.height - picture.size.height) / 2 - offset_.y, picture.size.width,
                  picture.size.height);
  // Taken from the picture only while no size is set, so swapping the picture keeps the size asked
  // for.
  if (preferredSize_.width <= 0 || preferredSize_.height <= 0) preferredSize_ = originalSize_;
  // Must follow originalSize_, which the insets are clamped to and measured against.
  setCapInsets(capInsets);
  setContentSize(preferredSize_);
  return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
  Texture2D* texture = frame ? frame->getTexture() : nullptr;
  if (!texture) {
    logWithPriority(LogPriority::Error, "Scale9Sprite::setSpriteFrame: no frame or no texture");
    return;
  }
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, kBatchCapacity);
  if (!batch) return;
  // Passes the insets as they were asked for, not as cut to the old picture, so a larger frame can
  // use them in full.
  usePicture(batch, frame->getRect(), frame->isRotated(), frame->getOffset(), frame->getOriginalSize(), capInsets_);
}

Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const {
  if (!batch_) {
    logWithPriority(LogPriority::Error, "Scale9Sprite::resizableSpriteWithCapInsets: no picture");
    return nullptr;
  }
  return createInitializedWith<Scale9Sprite>([&](Scale9Sprite* s) {
    // The copy shares the texture and keeps the trim, but starts at the picture's original size,
    // not at this sprite's preferred size.
    return s->init() && s->usePicture(batch_, pictureRect_, rotated_, offset_, originalSize_, capInsets);
  });
}

void Scale9Sprite::setPreferredSize(const Size& size) {
  // Negative sides become 0. A side of 0 also lets the next usePicture take the size from its
  // picture.
  preferredSize_ = Size(std::max(0.f, size.width), std::max(0.f, size.height));
  setContentSize(preferredSize_);
}

void Scale9Sprite::setContentSize(const Size& size) {
  // Changes the shown size but not preferredSize_, which usePicture applies again when the picture
  // changes.
  NodeRGBA::setContentSize(Size(std::max(0.f, size.width), std::max(0.f, size.height)));
  layoutParts();
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
  capInsets_ = capInsets;
  const float w = originalSize_.width, h = originalSize_.height;
  if (capInsets.size.width <= 0 && capInsets.size.height <= 0 && capInsets.origin == Point()) {
    // A 90x60 picture gets a centre of 30x20 at (30, 20).
    centre_ = Rect(w / 3, h / 3, w / 3, h / 3);
  } else {
    const float x0 = std::max(0.f, std::min(w, capInsets.getMinX()));
    const float y0 = std::max(0.f, std::min(h, capInsets.getMinY()));
    // Clamped from below by x0, so the width cannot go negative. On a picture 100 wide, insets
    // from 20 with a width of 100 end at 100, giving a centre 80 wide and no right column.
    const float x1 = std::max(x0, std::min(w, capInsets.getMaxX()));
    const float y1 = std::max(y0, std::min(h, capInsets.getMaxY()));
    centre_ = Rect(x0, y0, x1 - x0, y1 - y0);
    if (centre_ != capInsets && batch_) {
      logWithPriority(LogPriority::Warn, "Scale9Sprite::setCapInsets: insets cut to the %gx%g picture", w, h);
    }
  }
  // The four edge insets are kept in step with the centre, so that a setter for one edge can
  // change it and reuse the other three.
  insetLeft_ = centre_.getMinX();
  insetTop_ = centre_.getMinY();
  insetRight_ = w - centre_.getMaxX();
  insetBottom_ = h - centre_.getMaxY();
  layoutParts();
}

void Scale9Sprite::setInsetLeft(float inset) {
  insetLeft_ = inset;
  updateCapInsetsFromInsets();
}

void Scale9Sprite::setInsetTop(float inset) {
  insetTop_ = inset;
  updateCapInsetsFromInsets();
}

void Scale9Sprite::setInsetRight(float inset) {
  insetRight_ = inset;
  updateCapInsetsFromInsets();
}

void Scale9Sprite::setInsetBottom(float inset) {
  insetBottom_ = inset;
  updateCapInsetsFromInsets();
}

void Scale9Sprite::updateCapInsetsFromInsets() {
  // With 100 across, a left inset of 20 and a right one of 30 leave 50. If they cross, as with 80
  // and 30, the width is -10; setCapInsets makes the centre 0 wide at 80 and rewrites the right
  // inset to 20. Four zero insets make the whole picture the centre, not thirds.
  setCapInsets(Rect(insetLeft_, insetTop_, originalSize_.width - insetLeft_ - insetRight_,
                    originalSize_.height - insetTop_ - insetBottom_));
}

void Scale9Sprite::removeParts() {
  for (Sprite*& part : parts_) {
    if (part) part->removeFromParentAndCleanup(true);
    // Cleared because the next layout may leave this cell empty.
    part = nullptr;
  }
}

void Scale9Sprite::layoutParts() {
  removeParts();
  if (!batch_) return;
  const Size size = getContentSize();
  // Source widths and heights in the picture: left, centre, right; top, centre, bottom.
  const float srcX[3] = {0, centre_.getMinX(), centre_.getMaxX()};
  const float srcW[3] = {centre_.getMinX(), centre_.size.width, originalSize_.width - centre_.getMaxX()};
  const float srcY[3] = {0, centre_.getMinY(), centre_.getMaxY()};
  const float srcH[3] = {centre_.getMinY(), centre_.size.height, originalSize_.height - centre_.getMaxY()};
  // The middle takes what the side columns leave: 200 less 30 and 30 is 140. At a width of 40 it
  // is 0, and the side columns, which do not shrink, span 60.
  const float midW = std::max(0.f, size.width - srcW[0] - srcW[2]);
  const float midH = std::max(0.f, size.height - srcH[0] - srcH[2]);
  const float dstW[3] = {srcW[0], midW, srcW[2]};
  const float dstX[3] = {0, srcW[0], srcW[0] + midW};
  const float dstH[3] = {srcH[0], midH, srcH[2]};
  // With a bottom row 10 high and a middle of 50, the bottom row starts at 0, the middle at 10 and
  // the top at 60.
  const float dstY[3] = {srcH[2] + midH, srcH[2], 0};  // rows from the top, nodes from the bottom
  Texture2D* texture = batch_->getTexture();
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // An empty row or column has nothing to draw, and its size is a divisor in the scales below.
      if (srcW[col] <= 0 || srcH[row] <= 0) continue;
      // The part of this cell the texture holds (all of it unless the frame is trimmed).
      const float x0 = std::max(srcX[col], trimmed_.getMinX());
      const float x1 = std::min(srcX[col] + srcW[col], trimmed_.getMaxX());
      const float y0 = std::max(srcY[row], trimmed_.getMinY());
      const float y1 = std::min(srcY[row] + srcH[row], trimmed_.getMaxY());
      // The cell lies wholly in the trimmed-off border, so its entry in parts_ stays null.
      if (x1 <= x0 || y1 <= y0) continue;
      const float u = x0 - trimmed_.getMinX(), v = y0 - trimmed_.getMinY(), w = x1 - x0, h = y1 - y0;
      // A sheet stores a rotated picture turned a quarter clockwise: its rows become columns.
      const float left = pictureRect_.getMinX(), top = pictureRect_.getMinY();
      // For a rotated part of 60x40 stored at (100, 200), the cell with u = 10, v = 0, w = 20 and
      // h = 15 starts at x = 100 + 40 - 0 - 15 = 125 and y = 210: the picture's top row lies along
      // the right edge in the sheet.
      const Point origin = rotated_ ? Point(left + trimmed_.size.height - v - h, top + u) : Point(left + u, top + v);
      const Rect source(origin, Size(w, h));
      Sprite* part = Sprite::createWithTexture(texture, source);
      if (!part) continue;
      // The sprite was created without the rotation flag, so the rect is set again with it; the
      // size stays that of the upright picture.
      if (rotated_) part->setTextureRect(source, true, source.size);
      // Taken from the whole cell, not the clipped piece, so a trimmed cell stretches as it would
      // untrimmed. Corners get 1.
      const float scaleX = dstW[col] / srcW[col], scaleY = dstH[row] / srcH[row];
      // Positions are bottom left corners. For a cell 20 high stretched to 60 from y = 20, a piece
      // ending 15 below the cell's top sits at 20 + 60 - 15 * 3 = 35.
      part->setAnchorPoint(Point());
      // The cell's top edge in node space, less the trimmed-off rows above the part.
      part->setPosition(
          Point(dstX[col] + (x0 - srcX[col]) * scaleX, dstY[row] + dstH[row] - (y1 - srcY[row]) * scaleY));
      part->setScaleX(scaleX);
      part->setScaleY(scaleY);
      part->setOpacityModifyRGB(opacityModifyRGB_);
      batch_->addChild(part);
      parts_[row * 3 + col] = part;
    }
  }
  // New sprites do not carry the node's colour and opacity, so these are applied after each
  // rebuild.
  updateColor();
}

void Scale9Sprite::setOpacityModifyRGB(bool value) {
  // Stored as well as applied, because layoutParts gives it to the sprites it makes later.
  opacityModifyRGB_ = value;
  for (Sprite* part : parts_) {
    if (part) part->setOpacityModifyRGB(value);
  }
}

void Scale9Sprite::updateColor() {
  // The batch node has no colour of its own, so the displayed values go to the parts directly.
  for (Sprite* part : parts_) {
    // Cells skipped by the layout have no sprite.
    if (!part) continue;
    part->setColor(getDisplayedColor());
    part->setOpacity(getDisplayedOpacity());
  }
}

}  // namespace engine
