// The world map: its size in tiles, the view window, the ordered layer list (list order is drawing
// order), the draw-order numbers handed to the layers' shows, and the mask. It owns the texture load
// module its tile layers queue pictures with (registered with the staged resource loader) and, in
// chunk mode, the chunk render layer. Leans on the layers, the map renderer (optional: none means
// nothing is drawn) and the streams.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/orvane/map/Mask.h"
#include "framework/orvane/render/IKvLoadingCompleteEvent.h"

class iStream;
class KvLoadTextureModule;

namespace engine {
class Node;
}

namespace cmap {

class Background;
class ElemGroup;
class Layer;
class IMapLoadingCompleteEvent;
class MetaLayer;
class MiddleRenderLayer;
class iMapRender;
class iMapSpriteSink;

// 0: each layer draws itself; 1: the chunk render layer draws the map.
enum RenderMode { kRenderModeLayers = 0, kRenderModeChunks = 1 };

class Map : public IKvLoadingCompleteEvent {
public:
    static constexpr unsigned int kFormatTag = 0x77FD7856u;
    static constexpr int kFileHeaderSize = 324;
    static constexpr int kMapHeaderSize = 536;

    // Makes the map's texture load module and adds it to the staged resource loader.
    Map();
    // Takes the module out of the loader (and the map off it as the waiting party); unloads queued
    // by the layers still run, so no picture stays cached for a map that is gone.
    ~Map() override;
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Sets the renderer (may be null) and restarts the draw-order numbers.
    void Init(iMapRender* render);

    bool LoadHeader(iStream& stream);
    bool SaveHeader(iStream& stream) const;

    void SetMapSize(unsigned int cols, unsigned int rows, unsigned int tileWidth, unsigned int tileHeight);
    void SetMapSizeNew(unsigned int width, unsigned int height, unsigned int tileWidth, unsigned int tileHeight);
    unsigned int GetMapWidth() const { return m_mapWidth; }
    unsigned int GetMapHeight() const { return m_mapHeight; }
    unsigned int GetTileWidth() const { return m_tileWidth; }
    unsigned int GetTileHeight() const { return m_tileHeight; }
    // 0 when the tile size is 0.
    unsigned int GetTileColNum() const;
    unsigned int GetTileRowNum() const;

    int GetMapId() const { return m_mapId; }
    void SetMapId(int id) { m_mapId = id; }
    const std::string& GetMapName() const { return m_mapName; }
    void SetMapName(const std::string& name) { m_mapName = name; }
    unsigned int GetFormatTag() const { return m_formatTag; }

    // The size reaches the layers with the next effective SetViewCenter.
    void SetViewSize(unsigned int w, unsigned int h);
    void SetViewCenter(unsigned int x, unsigned int y);
    void SetViewBegin(unsigned int x, unsigned int y);
    unsigned int GetViewCenterX() const { return m_viewCenterX; }
    unsigned int GetViewCenterY() const { return m_viewCenterY; }
    unsigned int GetViewBeginX() const { return m_viewCenterX - m_viewWidth / 2; }
    unsigned int GetViewBeginY() const { return m_viewCenterY - m_viewHeight / 2; }
    unsigned int GetViewSizeW() const { return m_viewWidth; }
    unsigned int GetViewSizeH() const { return m_viewHeight; }
    void SetRenderRect(unsigned int x, unsigned int y, unsigned int w, unsigned int h);

    // A negative index, or one past the count, appends.
    Background* AddTileLayer(int index);
    ElemGroup* AddAdornmentLayer(int index);
    // Not listed: the caller owns it.
    std::unique_ptr<MetaLayer> AddMetaLayer();
    Layer* AddLayer(std::unique_ptr<Layer> layer, int index);
    Layer* GetLayerByName(const std::string& name) const;
    int GetLayerIndexByName(const std::string& name) const;
    Layer* GetLayerByID(int id) const;
    int GetLayerNewID() const;
    // Tile layers are never deleted by name.
    void DelLayerByName(const std::string& name);
    void DelAllLayers();
    void ResetLayersShow();
    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
    Layer* GetLayer(int index) const;
    // The tile layer added last; null when there is none.
    Background* GetCurrentTileLayer() const { return m_currentTileLayer; }

    void Render();
    // Once per frame: in chunk mode, while not loading, lets the chunk layer recycle its textures.
    void Tick();
    // Takes effect for layers added afterwards (set it before the map file is read).
    void setRenderMode(RenderMode mode);
    RenderMode getRenderMode() const { return m_renderMode; }
    MiddleRenderLayer* GetChunkLayer() const { return m_chunkLayer.get(); }

    // Puts the node into the current tile layer's cell under its position; false without a tile
    // layer or outside the grid.
    bool addSprite(engine::Node* node, int layerTag);
    // Nodes stay in their cell lists for the life of the layer.
    void removeSprite(engine::Node* node);
    // Where cell sprites enter and leave the scene (the map facade); not owned, may be null.
    void SetSpriteSink(iMapSpriteSink* sink);

    // Not owned; told when the pictures asked for by OnMapDataLoaded are loaded.
    void SetMapLoadingEvent(IMapLoadingCompleteEvent* event) { m_loadingEvent = event; }
    // Asks for the pictures around the view and waits for the loader.
    void OnMapDataLoaded();
    void onLoadCompleted() override;
    bool IsLoading() const { return m_loading; }
    KvLoadTextureModule* GetLoadModule() const { return m_loadModule; }

    Mask* GetMask() { return &m_mask; }
    bool IsMaskPoint(int x, int y) const { return m_mask.IsMask(x, y); }

private:
    std::string NewLayerName(const char* prefix) const;
    int ClampIndex(int index) const;
    // Gives a new layer the renderer, its show and the view, and lists it at the index; in chunk
    // mode the chunk layer takes it over instead.
    Layer* InsertLayer(std::unique_ptr<Layer> layer, int index);
    void SetUpChunkLayer();

    iMapRender* m_render = nullptr;
    int m_mapId = 0;
    std::string m_mapName;
    unsigned int m_mapWidth = 0;
    unsigned int m_mapHeight = 0;
    unsigned int m_tileWidth = 0;
    unsigned int m_tileHeight = 0;
    unsigned int m_viewCenterX = 0;
    unsigned int m_viewCenterY = 0;
    unsigned int m_viewWidth = 0;
    unsigned int m_viewHeight = 0;
    Mask m_mask;
    std::vector<std::unique_ptr<Layer>> m_layers;
    Background* m_currentTileLayer = nullptr;
    int m_drawOrderCounter = 0;
    std::unique_ptr<MiddleRenderLayer> m_chunkLayer;
    RenderMode m_renderMode = kRenderModeLayers;
    IMapLoadingCompleteEvent* m_loadingEvent = nullptr;
    iMapSpriteSink* m_sink = nullptr;
    KvLoadTextureModule* m_loadModule;  // one reference of the map's own
    unsigned int m_formatTag = 0;
    bool m_loading = false;
};

}  // namespace cmap
