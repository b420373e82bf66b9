// A map layer: tile (1), adornment (2) or meta (3). Layers register shows with the map renderer
// when one is attached and read and write their own record of the map file.
#pragma once

#include <set>
#include <string>

class BinaryWriterNet;
class iStream;
class KvLoadTextureModule;

namespace cmap {

class iMapRender;
class iShowManager;
class MapRecordReader;

class Layer {
public:
    static constexpr int kTileLayer = 1;
    static constexpr int kAdornmentLayer = 2;
    static constexpr int kMetaLayer = 3;

    virtual ~Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    virtual void Destory() = 0;
    virtual void Render() = 0;
    virtual void SetViewSize(int w, int h) = 0;
    virtual void SetViewCenter(int x, int y) = 0;
    // Returns how many draw-order numbers the layer takes from `order` on.
    virtual int CreateShow(int order) = 0;
    virtual void DestroyShow() = 0;
    // Reads the layer's record from an open memory stream at its position; false when the record is
    // damaged or cut short.
    virtual bool Load(iStream& stream) = 0;
    virtual bool Save(iStream& stream) const = 0;
    virtual bool SaveBlockData(iStream& stream) const;
    virtual bool GetIsVisible() const;
    virtual void SetIsVisible(bool visible);
    virtual void gatherImageIds(int x, int y, int w, int h, std::set<int>& ids);
    virtual void setResourceLoadHandle(KvLoadTextureModule* module);

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int GetLayerID() const { return m_layerId; }
    void SetLayerID(int id) { m_layerId = id; }
    int GetLayerType() const { return m_layerType; }
    int GetDrawOrder() const { return m_drawOrder; }
    iMapRender* GetRender() const { return m_render; }
    void SetRender(iMapRender* render) { m_render = render; }

protected:
    explicit Layer(int layerType) : m_layerType(layerType) {}

    // The renderer's show manager, or null when no renderer is attached.
    iShowManager* ShowManager() const;

    // The common head of a record: type byte, id, name; false when the head is cut short.
    bool LoadHead(MapRecordReader& reader);
    void SaveHead(BinaryWriterNet& writer) const;

    std::string m_name;
    bool m_visible = true;
    iMapRender* m_render = nullptr;
    int m_drawOrder = 0;
    int m_layerType;
    int m_layerId = 0;
    KvLoadTextureModule* m_loadModule = nullptr;
};

}  // namespace cmap
