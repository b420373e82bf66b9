// The chunk render mode: the map's tile and adornment layers are drawn, 512 x 512 map pixels at a
// time, into RGB565 render textures through a private renderer (factory key 257); the map then draws
// only the textures of the chunks under the view, through one background show in its own renderer.
// Chunks that fall out of view are recycled on Tick, at most once per two seconds of the clock.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/orvane/map/CellGroup.h"

namespace engine {
class RenderTexture;
}

namespace cmap {

class iBackgroundShow;

struct ChunkCell {
    engine::RenderTexture* texture = nullptr;  // retained
    int dynamicId = 0;                         // the texture's sprite in the image set, 0 = not yet
    long stamp = 0;                            // clock second of the last draw
    bool built = false;
    // Drawn while some of its pictures were still loading: drawn again once pictures arrive.
    bool missingPictures = false;
};

class MiddleRenderLayer : public CellGroup<ChunkCell> {
public:
    static constexpr int kChunkSize = 512;
    static constexpr int kRenderKey = 257;
    // Seconds of wall time by default; tests drive it.
    using Clock = std::function<long()>;

    MiddleRenderLayer();
    ~MiddleRenderLayer() override;

    // The renderer the chunk show goes into (the map's own).
    void SetMapRender(iMapRender* render) { SetRender(render); }
    // Takes the layer over: its show and renderer go, it draws only into chunks.
    void AddLayer(std::unique_ptr<Layer> layer);
    int GetInnerLayerCount() const { return static_cast<int>(m_inner.size()); }
    Layer* GetInnerLayer(int index) const;

    void Render() override;
    void Tick();
    void gatherChunkImages(int mapId, int mapWidth, int mapHeight, KvLoadTextureModule* module);
    // Every chunk is drawn again at the next render.
    void onMapImagesLoaded();
    void SetClock(Clock clock);

    bool Load(iStream&) override { return false; }
    bool Save(iStream&) const override { return false; }
    void Destory() override;

    size_t GetBuiltChunkCount() const { return m_built.size(); }
    size_t GetVisibleChunkCount() const { return m_visible.size(); }
    size_t GetPooledTextureCount() const { return m_pool.size(); }
    // Times a chunk was drawn into its texture, for tests of what gets redrawn.
    long GetChunkDrawCount() const { return m_chunkDraws; }

protected:
    void InternalBuildBuf(int firstCol, int colCount, int firstRow, int rowCount) override;
    void InternalBuildCellBuf(int x, int y, ChunkCell& record) override;
    void InternalClearCell(ChunkCell& record) override;
    void ReleaseBuf() override;

private:
    // Points the inner layers at the whole range and lets them make their shows' entries.
    void prepareInnerLayers(int firstCol, int colCount, int firstRow, int rowCount);
    void renderChunk(int x, int y, ChunkCell& record);
    void showChunk(int x, int y, ChunkCell& record);
    // True once some inner tile layer received a picture since the last call.
    bool picturesArrived();
    // Picture entries of the inner tile layers still without texture.
    size_t innerMissing() const;
    void recycle(ChunkCell& record);
    bool overlapsView(int x, int y) const;

    std::vector<std::unique_ptr<Layer>> m_inner;
    bool m_innerShowsMade = false;
    bool m_imagesLoaded = false;
    bool m_rangeMissing = false;
    bool m_arrivalsPending = false;
    std::vector<ChunkCell*> m_built;
    std::vector<ChunkCell*> m_visible;
    std::vector<engine::RenderTexture*> m_pool;  // retained
    Clock m_clock;
    long m_lastTick = 0;
    bool m_ticked = false;
    long m_deliveries = 0;
    long m_chunkDraws = 0;
};

}  // namespace cmap
