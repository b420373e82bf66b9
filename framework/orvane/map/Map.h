// The world map: its size in tiles, the view window, the ordered layer list (list order is drawing
// order), the draw-order numbers handed to the layers' shows, and the mask. Leans on the layers,
// the map renderer (optional: none means nothing is drawn) and the streams.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/orvane/map/Mask.h"

class iStream;
class KvLoadTextureModule;

namespace cmap {

class Background;
class ElemGroup;
class Layer;
class MetaLayer;
class iMapRender;

class Map {
public:
    static constexpr unsigned int kFormatTag = 0x77FD7856u;
    static constexpr int kFileHeaderSize = 324;
    static constexpr int kMapHeaderSize = 536;

    // The texture load module is not owned and may be null (no picture loads).
    explicit Map(KvLoadTextureModule* loadModule = nullptr);
    ~Map();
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
    Mask* GetMask() { return &m_mask; }
    bool IsMaskPoint(int x, int y) const { return m_mask.IsMask(x, y); }

private:
    std::string NewLayerName(const char* prefix) const;
    int ClampIndex(int index) const;
    // Gives a new layer the renderer, its show and the view, and lists it at the index.
    void AttachLayer(Layer* layer);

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
    KvLoadTextureModule* m_loadModule;
    unsigned int m_formatTag = 0;
};

}  // namespace cmap
