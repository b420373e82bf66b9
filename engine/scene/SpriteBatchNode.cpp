/*
 * Keeps descendants_ and the atlas in step, so that the sprite at position i in the list holds
 * atlas index i. Adding checks the sprite, links it as a child and appends its quad; removal takes
 * the quad out before the child link goes. visit sorts the children first, which may renumber the
 * sprites, and draw then lets each changed sprite write its quad before the atlas is drawn once.
 */
#include "engine/scene/SpriteBatchNode.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/gl/GLStateCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TextureAtlas.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, unsigned int capacity) {
  return createInitializedWith<SpriteBatchNode>([&](SpriteBatchNode* b) { return b->initWithFile(file, capacity); });
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, unsigned int capacity) {
  return createInitializedWith<SpriteBatchNode>(
      [&](SpriteBatchNode* b) { return b->initWithTexture(texture, capacity); });
}

SpriteBatchNode::~SpriteBatchNode() {
  // Sprites a script still holds must not point at this node once it is gone.
  for (Sprite* sprite : descendants_) sprite->setBatchNode(nullptr);
  if (textureAtlas_) textureAtlas_->release();
}

bool SpriteBatchNode::initWithFile(const std::string& file, unsigned int capacity) {
  // The texture cache logs why a picture cannot be had.
  Texture2D* texture = TextureCache::sharedTextureCache()->addImage(file);
  return texture && initWithTexture(texture, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, unsigned int capacity) {
  if (!Node::init()) return false;
  TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, capacity);
  if (!atlas) return false;
  atlas->retain();
  // The swap comes after the check, so a failed atlas leaves an earlier one in place.
  if (textureAtlas_) textureAtlas_->release();
  textureAtlas_ = atlas;
  blendFunc_ = texture->hasPremultipliedAlpha() ? BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}
                                                : BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  return true;
}

Texture2D* SpriteBatchNode::getTexture() const { return textureAtlas_ ? textureAtlas_->getTexture() : nullptr; }

bool SpriteBatchNode::accepts(Node* child) const {
  // Null and nodes already elsewhere are the node's own checks.
  if (!child || child->getParent()) return true;
  auto* sprite = dynamic_cast<Sprite*>(child);
  if (!sprite) {
    log("SpriteBatchNode: only sprites can join a batch");
    return false;
  }
  const Texture2D* mine = getTexture();
  const Texture2D* theirs = sprite->getTexture();
  // Textures match by GL name, as in Sprite::setTexture; a sprite without a texture is refused.
  if (!mine || !theirs || theirs->getName() != mine->getName()) {
    log("SpriteBatchNode: a sprite of texture %u refused: the batch draws texture %u", theirs ? theirs->getName() : 0,
        mine ? mine->getName() : 0);
    return false;
  }
  if (sprite->getChildrenCount() > 0) {
    log("SpriteBatchNode: a sprite with children refused: the atlas draws only the sprite");
    return false;
  }
  return true;
}

// The new quad goes to the end of the atlas whatever its z-order; sortAllChildren settles the
// order later.
void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
  if (!accepts(child)) return;
  Node::addChild(child, zOrder, tag);
  if (!child || child->getParent() != this) return;
  // An atlas that cannot grow further keeps the sprite out (its log line says why).
  if (!insertChild(static_cast<Sprite*>(child), static_cast<unsigned int>(descendants_.size()))) {
    // insertChild gave up before touching descendants_, so only the child link has to be undone.
    Node::removeChild(child, true);
  }
}

bool SpriteBatchNode::insertChild(Sprite* sprite, unsigned int index) {
  // The atlas goes first because it can fail, and then nothing else has changed. The quad is still
  // in the sprite's own space; setBatchNode marks it dirty, so draw rewrites it in the batch's
  // space.
  if (!textureAtlas_->insertQuad(sprite->getQuad(), index)) return false;
  sprite->setBatchNode(this);
  sprite->setAtlasIndex(index);
  descendants_.insert(descendants_.begin() + index, sprite);
  // Putting S at index 1 of A, B, C gives A 0, S 1, B 2, C 3.
  for (size_t i = index + 1; i < descendants_.size(); ++i) descendants_[i]->setAtlasIndex(static_cast<unsigned int>(i));
  return true;
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
  auto it = std::find(descendants_.begin(), descendants_.end(), sprite);
  if (it == descendants_.end()) return;
  textureAtlas_->removeQuadAtIndex(static_cast<unsigned int>(it - descendants_.begin()));
  it = descendants_.erase(it);
  // Taking index 1 out of A, B, C moves C from 2 to 1. A sprite not in the list has already
  // returned above.
  for (; it != descendants_.end(); ++it) (*it)->setAtlasIndex((*it)->getAtlasIndex() - 1);
  sprite->setBatchNode(nullptr);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
  if (!child || child->getParent() != this) return;
  // This comes before the base removal, which may drop the last reference and destroy the sprite
  // that setBatchNode still has to reach.
  removeSpriteFromAtlas(static_cast<Sprite*>(child));
  Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
  // The sprites are detached while they surely exist, since the base call may destroy them.
  for (Sprite* sprite : descendants_) sprite->setBatchNode(nullptr);
  descendants_.clear();
  textureAtlas_->removeAllQuads();
  Node::removeAllChildrenWithCleanup(cleanup);
}

void SpriteBatchNode::sortAllChildren() {
  if (!reorderChildDirty_) return;
  Node::sortAllChildren();
  if (!children_) return;
  // Each sprite rewrites its quad at its new index on the next draw.
  descendants_.clear();
  for (Object* child : children_->data()) {
    auto* sprite = static_cast<Sprite*>(child);
    sprite->setAtlasIndex(static_cast<unsigned int>(descendants_.size()));
    // The batch is usually set already; the call is needed for its dirty mark. Without it an
    // unmoved sprite's updateTransform would return early and its quad would stay at the old
    // index.
    sprite->setBatchNode(this);
    descendants_.push_back(sprite);
  }
}

void SpriteBatchNode::visit() {
  if (!visible_) return;
  MatrixStack& modelView = Director::getInstance()->getModelViewStack();
  modelView.push();
  // Sorting has to precede draw, because updateTransform writes to the index assigned here. The
  // push and pop keep this node's transform from reaching nodes drawn later.
  sortAllChildren();
  transform();
  draw();
  modelView.pop();
}

void SpriteBatchNode::draw() {
  if (!textureAtlas_ || textureAtlas_->getTotalQuads() == 0 || !Director::getInstance()->isContextReady()) return;
  // Quads are written in the batch's space, and the matrix set by visit places them all together.
  // If the context is not ready the sprites stay dirty and are written on a later draw.
  for (Sprite* sprite : descendants_) sprite->updateTransform();
  if (!useShaderProgram() && !TextureAtlas::useDefaultProgram()) return;
  // The batch's blend function applies to the whole atlas; the one set on a single sprite has no
  // effect here.
  GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
  textureAtlas_->drawQuads();
}

}  // namespace engine
