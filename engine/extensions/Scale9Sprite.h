// A picture cut in nine by its cap insets and stretched to a preferred size: the four corners keep
// their size, the edges stretch along their side and the centre both ways. The nine parts are
// sprites in one SpriteBatchNode, so the whole picture is one draw call. Made from a file, a sprite
// frame or a frame name; a missing picture gives null and a log line. A trimmed frame (a sheet that
// keeps only the opaque part of a picture) is cut as the untrimmed picture: insets count from the
// original's corner and the trimmed-off margins stay empty.
#pragma once

#include <string>

#include "engine/scene/NodeRGBA.h"

namespace engine {

class Sprite;
class SpriteBatchNode;
class SpriteFrame;

class Scale9Sprite : public NodeRGBA {
 public:
  // An empty sprite: nothing drawn until a batch node or frame is given.
  static Scale9Sprite* create();
  // capInsets: the centre part, in points of the picture from its top-left; a zero rectangle takes
  // the middle third each way. rect: the picture inside the file (a zero rectangle: the whole file).
  static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
  static Scale9Sprite* create(const std::string& file, const Rect& rect);
  static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
  static Scale9Sprite* create(const std::string& file);
  static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
  static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
  static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);
  static Scale9Sprite* createWithSpriteFrameName(const std::string& name);

  Scale9Sprite();
  ~Scale9Sprite() override;
  bool init() override;
  // The batch node's texture holds the picture at rect (texels, from the top-left).
  bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
  bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
  bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
  bool initWithFile(const std::string& file);
  bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
  bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
  // Swaps the picture, keeping the preferred size and insets; false (and a log line) on bad input.
  bool updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
  // Swaps in the frame's picture (and its trim), keeping the preferred size and insets.
  void setSpriteFrame(SpriteFrame* frame);
  // The same picture with other insets, at the picture's own size.
  Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;

  const Size& getOriginalSize() const { return originalSize_; }
  const Size& getPreferredSize() const { return preferredSize_; }
  void setPreferredSize(const Size& size);
  // Smaller than the corners, the centre and edges shrink to nothing and the corners stay whole.
  void setContentSize(const Size& size) override;
  const Rect& getCapInsets() const { return capInsets_; }
  void setCapInsets(const Rect& capInsets);
  float getInsetLeft() const { return insetLeft_; }
  float getInsetTop() const { return insetTop_; }
  float getInsetRight() const { return insetRight_; }
  float getInsetBottom() const { return insetBottom_; }
  void setInsetLeft(float inset);
  void setInsetTop(float inset);
  void setInsetRight(float inset);
  void setInsetBottom(float inset);

  SpriteBatchNode* getBatchNode() const { return batch_; }
  void setOpacityModifyRGB(bool value) override;
  bool isOpacityModifyRGB() const override { return opacityModifyRGB_; }

 protected:
  void updateColor() override;

 private:
  static constexpr int kParts = 9;
  // The picture at rect in the batch's texture; a frame's trim offset and untrimmed size place it
  // inside the original picture (a zero original size: the picture is whole).
  bool usePicture(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Point& offset,
                  const Size& original, const Rect& capInsets);
  void removeParts();
  void updateCapInsetsFromInsets();
  void layoutParts();

  SpriteBatchNode* batch_ = nullptr;  // a child
  Sprite* parts_[kParts] = {};        // children of the batch, row by row from the top-left
  Rect pictureRect_;      // in the texture
  Rect trimmed_;          // what the texture holds of the original picture, from its top-left
  Point offset_;          // the frame's trim offset, kept for copies
  bool rotated_ = false;
  Rect capInsets_;
  Rect centre_;  // the cap insets in use, in the picture
  Size originalSize_;  // the untrimmed picture
  Size preferredSize_;
  float insetLeft_ = 0, insetTop_ = 0, insetRight_ = 0, insetBottom_ = 0;
  bool opacityModifyRGB_ = true;
};

}  // namespace engine
