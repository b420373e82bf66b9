// The node that shows a world map and what stands on it: it owns a cmap::Map drawn by the map
// factory's renderer with y growing downwards, then its sprite layers; every frame it advances the
// movement clock and ticks the map; its camera follows the view centre, one map pixel on one screen
// pixel. Leans on the map (framework/orvane/map) and the engine's director and scheduler.
#pragma once

#include <memory>

#include "engine/scene/Node.h"

class MemoryStream;

namespace cmap {
class Map;
}

namespace core {

class RenderScene : public engine::Node {
public:
    RenderScene();
    ~RenderScene() override;
    static RenderScene* create();

    cmap::Map* getMap() const { return m_map.get(); }
    // Replaces the map's layers with the file's; a bad header logs "Error map file!".
    bool load(MemoryStream& stream);

    // update every frame before any other node's.
    void scheduleUpdate();
    // While running: the movement clock gains dt x 1000 ms (truncated), once per director frame
    // however many render scenes run, then the map ticks.
    void update(float dt) override;

    using engine::Node::addChild;
    void addChild(engine::Node* node, int z, int tag) override;
    void setViewCenter(unsigned int x, unsigned int y);
    void visit() override;

    // The current tile layer's cells (0 without one): those built, and those built whose picture
    // has arrived.
    int getBuiltCellCount() const;
    bool isCellBuilt(int col, int row) const;
    int getLoadedCellCount() const;

private:
    std::unique_ptr<cmap::Map> m_map;
    // Where the camera's eye was put last.
    float m_eyeX = 0.f;
    float m_eyeY = 0.f;
};

}  // namespace core
