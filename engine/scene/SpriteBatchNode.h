// Draws all its sprite children, which share its texture, from one TextureAtlas in one draw call.
// The atlas holds the quads in child order (z-order, then order of arrival); each child knows its
// atlas index. A child that is no sprite, or a sprite of another texture, is refused with a log line.
#pragma once

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node {
 public:
  static constexpr unsigned int kDefaultCapacity = 29;

  // Null and a log line when the texture cannot be had.
  static SpriteBatchNode* create(const std::string& file, unsigned int capacity = kDefaultCapacity);
  static SpriteBatchNode* createWithTexture(Texture2D* texture, unsigned int capacity = kDefaultCapacity);

  SpriteBatchNode() = default;
  ~SpriteBatchNode() override;
  bool initWithTexture(Texture2D* texture, unsigned int capacity);
  bool initWithFile(const std::string& file, unsigned int capacity);

  TextureAtlas* getTextureAtlas() const { return textureAtlas_; }
  Texture2D* getTexture() const;
  const BlendFunc& getBlendFunc() const { return blendFunc_; }
  void setBlendFunc(const BlendFunc& blendFunc) { blendFunc_ = blendFunc; }
  // The batched sprites in atlas order.
  const std::vector<Sprite*>& getDescendants() const { return descendants_; }

  using Node::addChild;
  void addChild(Node* child, int zOrder, int tag) override;
  void removeChild(Node* child, bool cleanup) override;
  using Node::removeChild;
  void removeAllChildrenWithCleanup(bool cleanup) override;
  // The quad leaves the atlas and every later sprite's index goes down one.
  void removeSpriteFromAtlas(Sprite* sprite);
  // Sorts the children, then rewrites the atlas in their order from index 0.
  void sortAllChildren() override;

  // Transform, then the atlas; the children need no visit of their own.
  void visit() override;
  void draw() override;

 private:
  bool accepts(Node* child) const;

 protected:
  // Takes the sprite at that atlas index: later sprites move up one.
  bool insertChild(Sprite* sprite, unsigned int index);

  TextureAtlas* textureAtlas_ = nullptr;
  std::vector<Sprite*> descendants_;

 private:
  BlendFunc blendFunc_{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
};

}  // namespace engine
