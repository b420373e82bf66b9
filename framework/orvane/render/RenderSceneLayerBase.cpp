/*
 * Routes a layer's children by texture. addChild looks the sprite's texture up in a map of
 * retained batch nodes and hangs the sprite under the match, while other nodes go straight to the
 * base node. removeChild runs the path backwards, from sprite to batch to map entry. The map and
 * the node tree both record the batches, so removals here update the two together.
 */
#include "framework/orvane/render/RenderSceneLayerBase.h"

#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/math/MatrixStack.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"

namespace core {

namespace {
constexpr unsigned int kBatchCapacity = 29;
}

RenderSceneLayerBase* RenderSceneLayerBase::create() {
    auto* layer = new RenderSceneLayerBase();
    layer->init();
    layer->autorelease();
    return layer;
}

void RenderSceneLayerBase::addChild(engine::Node* node, int z, int tag) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    engine::Texture2D* texture = sprite ? sprite->getTexture() : nullptr;
    if (!texture) {
        engine::Node::addChild(node, z, tag);
        return;
    }
    sprite->setTag(tag);
    engine::SpriteBatchNode* batch = getBatch(texture);
    if (!batch) {
        batch = engine::SpriteBatchNode::createWithTexture(texture, kBatchCapacity);
        if (!batch) {
            engine::Node::addChild(node, z, tag);
            return;
        }
        // getBatch also returns null for an entry whose batch has lost this layer as parent. Such
        // an entry must give up its reference before the slot is overwritten, or the old batch
        // would leak; with no entry, find gives end() and nothing happens.
        forgetBatch(m_batches.find(texture));
        batch->retain();
        m_batches[texture] = batch;
        engine::Node::addChild(batch, z, tag);
    }
    batch->addChild(sprite, z, tag);
    // A batch has a single depth, so the whole group moves: one sprite added at z 3 and a second
    // with the same texture at z 8 leave both at 8.
    reorderChild(batch, z);
    batch->setTag(tag);
}

RenderSceneLayerBase::~RenderSceneLayerBase() { forgetBatches(); }

void RenderSceneLayerBase::removeChild(engine::Node* node, bool cleanup) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    engine::SpriteBatchNode* batch = sprite ? sprite->getBatchNode() : nullptr;
    // Gives end() for plain nodes, for sprites outside any batch and for sprites whose batch is
    // not in this map.
    const auto found = findBatch(batch);
    if (found == m_batches.end()) {
        // A batch taken out whole (a script may) is forgotten with it.
        forgetBatch(findBatch(dynamic_cast<engine::SpriteBatchNode*>(node)));
        engine::Node::removeChild(node, cleanup);
        return;
    }
    batch->removeChild(sprite, cleanup);
    if (batch->getChildrenCount() == 0) {
        engine::Node::removeChild(batch, cleanup);
        forgetBatch(found);
    }
}

void RenderSceneLayerBase::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void RenderSceneLayerBase::removeAllChildrenWithCleanup(bool cleanup) {
    forgetBatches();
    engine::Node::removeAllChildrenWithCleanup(cleanup);
}

RenderSceneLayerBase::Batches::iterator RenderSceneLayerBase::findBatch(engine::SpriteBatchNode* batch) {
    if (!batch) return m_batches.end();
    // Searches by value because the caller holds a batch, while the map is keyed by texture.
    for (auto it = m_batches.begin(); it != m_batches.end(); ++it)
        if (it->second == batch) return it;
    return m_batches.end();
}

void RenderSceneLayerBase::forgetBatch(Batches::iterator it) {
    if (it == m_batches.end()) return;
    // Release comes first, since erase invalidates the iterator.
    it->second->release();
    m_batches.erase(it);
}

void RenderSceneLayerBase::forgetBatches() {
    for (auto& entry : m_batches) entry.second->release();
    m_batches.clear();
}

void RenderSceneLayerBase::visit() {
    engine::MatrixStack& modelView = engine::Director::getInstance()->getModelViewStack();
    // transform() changes the top matrix, so it works on a pushed copy that the pop discards;
    // otherwise this layer's transform would carry over to its siblings.
    modelView.push();
    transform();
    sortAllChildren();
    if (engine::Array* children = getChildren()) {
        for (engine::Object* child : children->data()) static_cast<engine::Node*>(child)->visit();
    }
    modelView.pop();
}

void RenderSceneLayerBase::update(float) {}

engine::SpriteBatchNode* RenderSceneLayerBase::getBatch(engine::Texture2D* texture) const {
    auto it = m_batches.find(texture);
    // A batch that left the layer some other way (with its parent, say) no longer counts.
    return it == m_batches.end() || it->second->getParent() != this ? nullptr : it->second;
}

}  // namespace core
