// The render scene's character layer: plain children (no batching), drawn every frame in order of
// their y position so that whoever stands lower on the map overlaps whoever stands above.
#pragma once

#include "framework/orvane/render/RenderSceneLayerBase.h"

namespace core {

class RenderSceneLayer : public RenderSceneLayerBase {
public:
    static RenderSceneLayer* create();

    using engine::Node::addChild;
    void addChild(engine::Node* node, int z, int tag) override;
    // Stable: a child moves before its predecessors only while its y is strictly smaller, so the
    // pass costs one look per child when nobody moved.
    void sort();
    void visit() override;
    void update(float dt) override;
};

}  // namespace core
