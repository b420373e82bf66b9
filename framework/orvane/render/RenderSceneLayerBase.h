// A layer of the render scene that gathers sprites sharing a texture into one batch node per
// texture, so a layer of effects or ground decorations costs one draw call per texture.
// Leans on the engine's sprite and sprite batch node. Engine thread only.
#pragma once

#include <map>

#include "engine/scene/Node.h"

namespace engine {
class SpriteBatchNode;
class Texture2D;
}  // namespace engine

namespace core {

class RenderSceneLayerBase : public engine::Node {
public:
    static RenderSceneLayerBase* create();
    ~RenderSceneLayerBase() override;

    using engine::Node::addChild;
    // A sprite with a texture joins its texture's batch (made on first use, at z and tag; the
    // latest sprite decides both); anything else becomes a plain child.
    void addChild(engine::Node* node, int z, int tag) override;
    using engine::Node::removeChild;
    // A sprite held by one of this layer's batches leaves it; an emptied batch goes too.
    void removeChild(engine::Node* node, bool cleanup) override;
    void removeChild(engine::Node* node) { removeChild(node, true); }
    void removeAllChildren();
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void setLayerDirty(bool dirty) { m_layerDirty = dirty; }
    bool isLayerDirty() const { return m_layerDirty; }
    // Drawn whether or not the layer is visible.
    void visit() override;
    void update(float dt) override;

    // The batch of this layer holding this texture's sprites; null when there is none.
    engine::SpriteBatchNode* getBatch(engine::Texture2D* texture) const;

protected:
    bool m_layerDirty = false;

private:
    // Keyed by the texture object, which each batch holds: a GL name may be handed to another
    // texture once its own is deleted, an object held alive cannot. Batches are retained, so one
    // taken out of the layer behind its back is never used freed.
    using Batches = std::map<engine::Texture2D*, engine::SpriteBatchNode*>;
    Batches::iterator findBatch(engine::SpriteBatchNode* batch);
    void forgetBatch(Batches::iterator it);
    void forgetBatches();

    Batches m_batches;
};

}  // namespace core
