// The tile layer: a grid of cells, each naming the pictures that paint it. It streams: only the cells
// of a window widened around the view are built (a show entry each, their picture queued with the
// map's texture load module); cells that leave it lose their entry and their picture is queued for
// unloading. Each cell also carries sprite nodes that enter the scene while the cell is built.
#pragma once

#include <unordered_map>
#include <vector>

#include "framework/orvane/map/CellGroup.h"
#include "framework/orvane/map/ImageIdList.h"

namespace engine {
class Node;
}

namespace cmap {

class iMapSpriteSink;

// 24 bytes: a million-cell layer holds about two and a half times its file bytes.
struct BackgroundCell {
    // column + row x column count once a picture was set; -1 for a cell without picture.
    int cellIndex = -1;
    int flag = 0;
    // Distinct, non-zero, in file order; only the first is drawn.
    ImageIdList imageIds;
};

class Background : public CellGroup<BackgroundCell> {
public:
    Background();
    // Destroys the show, queues the unload of every built cell's picture and lets go of the sprites.
    ~Background() override;

    bool Load(iStream& stream) override;
    bool Save(iStream& stream) const override;
    // The streaming pass.
    void Render() override;
    // Hiding clears the show; entries come back only for cells built anew.
    void SetIsVisible(bool visible) override;
    void gatherImageIds(int x, int y, int w, int h, std::set<int>& ids) override;
    // The module receives this layer's loads, each addressed to this layer's show.
    void setResourceLoadHandle(KvLoadTextureModule* module) override;
    void DestroyShow() override;
    // Empties the built set, the cells and the sprite lists.
    void Destory() override;

    virtual void SetCellImage(int imageId, int flag, int col, int row);
    virtual void SetCellFlag(int flag, int col, int row);

    // Puts the node (position in map pixels) into its cell's list, retained, with the layer tag as its
    // tag; it enters the scene when its cell is next built. False for a position outside the grid.
    bool addSprite(engine::Node* node, int layerTag);
    // Not owned; null lets sprite nodes stay where they are.
    void SetSpriteSink(iMapSpriteSink* sink) { m_sink = sink; }

    // Cell indexes of the built cells, ascending.
    const std::vector<int>& GetBuiltCells() const { return m_built; }
    bool IsCellBuilt(int col, int row) const;
    size_t GetSpriteCount(int col, int row) const;

protected:
    // One ordered merge of the built set with the range: only cells that entered or left are touched.
    void mixedOperation(const CellRange& range);
    void InternalBuildCellBuf(int x, int y, BackgroundCell& record) override;
    void removeObject(int cellIndex, const BackgroundCell& record);

private:
    void releaseSprites();

    std::vector<int> m_built;
    // By cell index; only cells that were given sprites have a list.
    std::unordered_map<int, std::vector<engine::Node*>> m_sprites;
    iMapSpriteSink* m_sink = nullptr;
};

}  // namespace cmap
