// A sprite batch node that also takes children it cannot batch. Sprites of the atlas texture (and no
// children of their own) go into the atlas; every other child — other nodes, sprites of another
// texture or with children — stays a free child that draws itself, in child order, after the atlas.
#pragma once

#include <string>

#include "engine/scene/SpriteBatchNode.h"

class KvSpriteBatchNode : public engine::SpriteBatchNode {
public:
    // Null and a log line when the texture cannot be had.
    static KvSpriteBatchNode* create(const std::string& file, unsigned int capacity = kDefaultCapacity);
    static KvSpriteBatchNode* createWithTexture(engine::Texture2D* texture, unsigned int capacity = kDefaultCapacity);

    using engine::SpriteBatchNode::addChild;
    void addChild(engine::Node* child, int zOrder, int tag) override;
    using engine::SpriteBatchNode::removeChild;
    void removeChild(engine::Node* child, bool cleanup) override;
    // Sorts the children, then gives the batched ones atlas indices from 0 in child order.
    void sortAllChildren() override;
    // The atlas, then the free children.
    void visit() override;

private:
    bool batches(engine::Node* child) const;
};
