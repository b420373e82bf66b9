#include "engine-additions/KvSpriteBatchNode.h"

#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/Texture2D.h"

KvSpriteBatchNode* KvSpriteBatchNode::create(const std::string& file, unsigned int capacity) {
    return engine::createInitializedWith<KvSpriteBatchNode>([&](KvSpriteBatchNode* b) { return b->initWithFile(file, capacity); });
}

KvSpriteBatchNode* KvSpriteBatchNode::createWithTexture(engine::Texture2D* texture, unsigned int capacity) {
    return engine::createInitializedWith<KvSpriteBatchNode>(
        [&](KvSpriteBatchNode* b) { return b->initWithTexture(texture, capacity); });
}

bool KvSpriteBatchNode::batches(engine::Node* child) const {
    auto* sprite = dynamic_cast<engine::Sprite*>(child);
    const engine::Texture2D* mine = getTexture();
    // A batched sprite draws only its own quad, so one with children draws itself instead.
    return sprite && sprite->getTexture() && mine && sprite->getTexture()->getName() == mine->getName() &&
           sprite->getChildrenCount() == 0;
}

void KvSpriteBatchNode::addChild(engine::Node* child, int zOrder, int tag) {
    // The plain node's add: no texture check, no refusal.
    engine::Node::addChild(child, zOrder, tag);
    if (!child || child->getParent() != this || !batches(child)) return;
    // An atlas that cannot grow keeps the sprite free (its log line says why).
    insertChild(static_cast<engine::Sprite*>(child), static_cast<unsigned int>(descendants_.size()));
}

void KvSpriteBatchNode::removeChild(engine::Node* child, bool cleanup) {
    if (!child || child->getParent() != this) return;
    auto* sprite = dynamic_cast<engine::Sprite*>(child);
    if (sprite && sprite->getBatchNode() == this) removeSpriteFromAtlas(sprite);
    engine::Node::removeChild(child, cleanup);
}

void KvSpriteBatchNode::sortAllChildren() {
    if (!reorderChildDirty_) return;
    engine::Node::sortAllChildren();
    if (!children_) return;
    // Each batched sprite rewrites its quad at its new index on the next draw.
    descendants_.clear();
    for (engine::Object* child : children_->data()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (!sprite || sprite->getBatchNode() != this) continue;
        sprite->setAtlasIndex(static_cast<unsigned int>(descendants_.size()));
        sprite->setBatchNode(this);  // marks the quad for rewriting
        descendants_.push_back(sprite);
    }
}

void KvSpriteBatchNode::visit() {
    if (!visible_) return;
    engine::MatrixStack& modelView = engine::Director::getInstance()->getModelViewStack();
    modelView.push();
    sortAllChildren();
    transform();
    draw();
    if (children_) {
        for (engine::Object* object : children_->data()) {
            auto* child = static_cast<engine::Node*>(object);
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            if (!sprite || sprite->getBatchNode() != this) child->visit();
        }
    }
    // The order of arrival is left as it is, so nodes added later still sort after equal z-orders.
    modelView.pop();
}
