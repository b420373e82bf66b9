// Where a tile layer's per-cell sprite nodes go when their cell is built or dropped: the map facade
// puts them into (and takes them out of) the sprite layer of their tag. Not owned by the map.
#pragma once

namespace engine {
class Node;
}

namespace cmap {

class iMapSpriteSink {
public:
    virtual ~iMapSpriteSink() = default;
    // The node has no parent when called; tag is the node's layer tag.
    virtual void EnterMap(engine::Node* node, int layerTag) = 0;
    virtual void LeaveMap(engine::Node* node) = 0;
};

}  // namespace cmap
