/*
 * Draws its children in ascending order of their y position, so a child with a larger y is painted
 * over one with a smaller y. The order is rebuilt on every visible visit, just before drawing, so
 * moved children need no notice to the layer.
 */
#include "framework/orvane/render/RenderSceneLayer.h"

#include <vector>

#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/math/MatrixStack.h"

namespace core {

RenderSceneLayer* RenderSceneLayer::create() {
    auto* layer = new RenderSceneLayer();
    layer->init();
    layer->autorelease();
    return layer;
}

void RenderSceneLayer::addChild(engine::Node* node, int z, int tag) { engine::Node::addChild(node, z, tag); }

void RenderSceneLayer::sort() {
    if (engine::Array* children = getChildren()) {
        std::vector<engine::Object*>& list = children->data();
        // Insertion sort, cheap when little has moved since the last frame. The strict comparison
        // keeps children of equal y in their existing order, so they do not swap between frames.
        for (size_t i = 1; i < list.size(); ++i) {
            engine::Object* moving = list[i];
            const float y = static_cast<engine::Node*>(moving)->getPositionY();
            size_t j = i;
            for (; j > 0 && y < static_cast<engine::Node*>(list[j - 1])->getPositionY(); --j) list[j] = list[j - 1];
            list[j] = moving;
        }
    }
    m_layerDirty = false;
}

void RenderSceneLayer::visit() {
    if (!isVisible()) return;
    sort();
    engine::MatrixStack& modelView = engine::Director::getInstance()->getModelViewStack();
    modelView.push();
    transform();
    if (engine::Array* children = getChildren()) {
        for (engine::Object* child : children->data()) static_cast<engine::Node*>(child)->visit();
    }
    modelView.pop();
}

void RenderSceneLayer::update(float) {}

}  // namespace core
