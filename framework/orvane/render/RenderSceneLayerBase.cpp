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
    engine::SpriteBatchNode*& batch = m_batches[texture];
    if (!batch) {
        batch = engine::SpriteBatchNode::createWithTexture(texture, kBatchCapacity);
        if (!batch) {
            m_batches.erase(texture);
            engine::Node::addChild(node, z, tag);
            return;
        }
        engine::Node::addChild(batch, z, tag);
    }
    batch->addChild(sprite, z, tag);
    reorderChild(batch, z);
    batch->setTag(tag);
}

void RenderSceneLayerBase::removeChild(engine::Node* node, bool cleanup) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    engine::SpriteBatchNode* batch = sprite ? sprite->getBatchNode() : nullptr;
    auto found = m_batches.end();
    if (batch) {
        for (auto it = m_batches.begin(); it != m_batches.end(); ++it)
            if (it->second == batch) found = it;
    }
    if (found == m_batches.end()) {
        engine::Node::removeChild(node, cleanup);
        return;
    }
    batch->removeChild(sprite, cleanup);
    if (batch->getChildrenCount() == 0) {
        m_batches.erase(found);
        engine::Node::removeChild(batch, cleanup);
    }
}

void RenderSceneLayerBase::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void RenderSceneLayerBase::removeAllChildrenWithCleanup(bool cleanup) {
    m_batches.clear();
    engine::Node::removeAllChildrenWithCleanup(cleanup);
}

void RenderSceneLayerBase::visit() {
    engine::MatrixStack& modelView = engine::Director::getInstance()->getModelViewStack();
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
    return it == m_batches.end() ? nullptr : it->second;
}

}  // namespace core
