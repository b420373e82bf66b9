// A textured quad node: a rectangle of a texture (possibly a sheet frame stored turned a quarter
// clockwise, possibly trimmed), flips, anchor at its centre, the colour times the opacity on a
// premultiplied texture. Alone it draws itself in one draw call; inside a SpriteBatchNode it only
// writes its quad into the batch's atlas. Leans on Texture2D, SpriteFrame(Cache) and the GL state cache.
#pragma once

#include <string>

#include "engine/base/Types.h"
#include "engine/scene/NodeRGBA.h"
#include "engine/scene/TextureAtlas.h"

namespace engine {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;

constexpr unsigned int kSpriteIndexNotInitialized = 0xFFFFFFFFu;

class Sprite : public NodeRGBA {
 public:
  // An empty sprite: no texture, nothing drawn.
  static Sprite* create();
  // Each gives null and a log line when the texture, file or frame cannot be had.
  static Sprite* create(const std::string& file);
  static Sprite* create(const std::string& file, const Rect& rect);
  static Sprite* createWithTexture(Texture2D* texture);
  static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
  static Sprite* createWithSpriteFrame(SpriteFrame* frame);
  static Sprite* createWithSpriteFrameName(const std::string& name);

  Sprite() = default;
  ~Sprite() override;
  bool init() override;
  // A null texture makes an empty sprite.
  bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
  bool initWithFile(const std::string& file, const Rect* rect);
  bool initWithSpriteFrame(SpriteFrame* frame);

  Texture2D* getTexture() const { return texture_; }
  // Keeps the texture rectangle; inside a batch only the batch's texture is taken (log line else).
  void setTexture(Texture2D* texture);
  const BlendFunc& getBlendFunc() const { return blendFunc_; }
  void setBlendFunc(const BlendFunc& blendFunc) { blendFunc_ = blendFunc; }

  // In texels of the texture, origin top left; the content size becomes the rectangle's size.
  void setTextureRect(const Rect& rect);
  // A rotated rectangle covers rect.height x rect.width texels; untrimmedSize is the content size.
  void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
  const Rect& getTextureRect() const { return rect_; }
  bool isTextureRectRotated() const { return rectRotated_; }
  // Where the drawn rectangle starts inside the content (trimming and flips move it).
  const Point& getOffsetPosition() const { return offsetPosition_; }

  void setDisplayFrame(SpriteFrame* frame);
  bool isFrameDisplayed(SpriteFrame* frame) const;
  // A new autoreleased frame for what is shown now; null for an empty sprite.
  SpriteFrame* displayFrame() const;

  void setFlipX(bool flipX);
  void setFlipY(bool flipY);
  bool isFlipX() const { return flipX_; }
  bool isFlipY() const { return flipY_; }

  // The quad in node space (alone) with the displayed colour.
  const V3F_C4B_T2F_Quad& getQuad() const { return quad_; }

  // Set by the batch node that holds this sprite (null when it leaves it).
  void setBatchNode(SpriteBatchNode* batchNode);
  SpriteBatchNode* getBatchNode() const { return batchNode_; }
  TextureAtlas* getTextureAtlas() const { return textureAtlas_; }
  unsigned int getAtlasIndex() const { return atlasIndex_; }
  void setAtlasIndex(unsigned int index) { atlasIndex_ = index; }
  bool isDirty() const { return dirty_; }
  // Inside a batch: writes the quad, in the batch's space, into the atlas when something changed.
  void updateTransform();

  void draw() override;

  using NodeRGBA::addChild;
  // A batched sprite draws through the atlas, which holds no children: they are refused (log line).
  void addChild(Node* child, int zOrder, int tag) override;
  void setPosition(const Point& position) override;
  using Node::setPosition;
  void setAnchorPoint(const Point& anchorPoint) override;
  void ignoreAnchorPointForPosition(bool ignore) override;
  void setScale(float scale) override;
  void setScaleX(float scaleX) override;
  void setScaleY(float scaleY) override;
  void setRotation(float rotation) override;
  void setVisible(bool visible) override;

 protected:
  void updateColor() override;

 private:
  void updateBlendFunc();
  void setTextureCoords();

  Texture2D* texture_ = nullptr;
  BlendFunc blendFunc_{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  Rect rect_;
  bool rectRotated_ = false;
  bool flipX_ = false;
  bool flipY_ = false;
  Point offsetPosition_;
  Point unflippedOffsetPositionFromCenter_;
  V3F_C4B_T2F_Quad quad_;
  SpriteBatchNode* batchNode_ = nullptr;
  TextureAtlas* textureAtlas_ = nullptr;
  unsigned int atlasIndex_ = kSpriteIndexNotInitialized;
  bool dirty_ = false;
};

}  // namespace engine
