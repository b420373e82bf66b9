/*
 * Reads and writes the map's two fixed-size header blocks, keeps the layers and passes them the
 * view, and waits for the texture loader. LoadHeader ends in SetMapSizeNew, which in chunk mode
 * also builds the chunk layer, so the render mode has to be chosen before it. Added layers then go
 * either into m_layers or into the chunk layer, taking their draw-order numbers from
 * m_drawOrderCounter in the first case. OnMapDataLoaded starts the wait for pictures and
 * onLoadCompleted ends it; until then Tick does nothing.
 */
#include "framework/orvane/map/Map.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "engine/base/Log.h"
#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/GlMapRender.h"
#include "framework/orvane/map/IMapLoadingCompleteEvent.h"
#include "framework/orvane/map/MapRecordReader.h"
#include "framework/orvane/map/MetaLayer.h"
#include "framework/orvane/map/MiddleRenderLayer.h"
#include "framework/orvane/map/iMapRender.h"
#include "framework/orvane/map/iShowManager.h"
#include "framework/orvane/render/KvLoadTextureModule.h"
#include "framework/orvane/render/KvResourceLoad.h"
#include "framework/orvane/stream/BinaryWriterNet.h"

namespace cmap {

namespace {

// The two header blocks are little-endian memory images.
uint32_t readLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int16_t readLE16(const unsigned char* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

void writeLE32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void writeLE16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// sizeof kMagic is 5 because it counts the terminator, so both the check and the write cover four
// letters and a zero byte after them.
constexpr char kMagic[] = "SMCF";
constexpr int kFormatTagOffset = 64;
constexpr int kNameOffset = 4;
constexpr size_t kNameField = 256;
constexpr int kColsOffset = 260;
constexpr int kRowsOffset = 262;
// Height is stored before width here, the reverse of the argument order of SetMapSize.
constexpr int kTileHeightOffset = 264;
constexpr int kTileWidthOffset = 266;

}  // namespace

Map::Map() : m_loadModule(new KvLoadTextureModule(GlMapFactory::Instance())) {
    // The loader takes over one reference; the map keeps the one it made, so a purged loader leaves
    // the module alive for the map.
    m_loadModule->retain();
    KvResourceLoad::sharedResourceLoadCache()->addLoadingModule(m_loadModule);
}

Map::~Map() {
    // The layers go first, while the module is still held, so that unloads they queue on the way
    // out are run by the loop below.
    DelAllLayers();
    m_chunkLayer.reset();
    // Pending loads are pointless now; pending unloads give the pictures back to the cache.
    m_loadModule->clearObject();
    while (m_loadModule->loadObject() > 0) {
    }
    KvResourceLoad* loader = KvResourceLoad::sharedResourceLoadCache();
    // Without this the loader could later call onLoadCompleted on a destroyed map.
    loader->removeCompleteEvent(this);
    loader->removeLoadingModule(m_loadModule);
    m_loadModule->release();
}

// Layers already listed keep the renderer they were given when added, so this belongs before the
// first layer.
void Map::Init(iMapRender* render) {
    m_render = render;
    m_drawOrderCounter = 0;
}

// A wrong magic changes nothing in the map. If only the second block fails to read, the format tag
// has already been replaced while id, name and size keep their old values.
bool Map::LoadHeader(iStream& stream) {
    MapRecordReader reader(stream);
    if (!reader.IsOpen()) return false;
    unsigned char file[kFileHeaderSize] = {};
    reader.Raw(file, sizeof file);
    if (!reader.Ok() || std::strncmp(reinterpret_cast<const char*>(file), kMagic, sizeof kMagic) != 0) return false;
    m_formatTag = readLE32(file + kFormatTagOffset);
    unsigned char head[kMapHeaderSize] = {};
    reader.Raw(head, sizeof head);
    if (!reader.Ok()) return false;
    m_mapId = static_cast<int>(readLE32(head));
    const char* name = reinterpret_cast<const char*>(head + kNameOffset);
    // The length is bounded by the field, so a name filling all 256 bytes without a terminator is
    // still read correctly.
    m_mapName.assign(name, strnlen(name, kNameField));
    SetMapSize(static_cast<unsigned int>(readLE16(head + kColsOffset)),
               static_cast<unsigned int>(readLE16(head + kRowsOffset)),
               static_cast<unsigned int>(readLE16(head + kTileWidthOffset)),
               static_cast<unsigned int>(readLE16(head + kTileHeightOffset)));
    return true;
}

bool Map::SaveHeader(iStream& stream) const {
    BinaryWriterNet writer;
    writer.SetStream(&stream, false);
    if (!writer.Open()) return false;
    unsigned char file[kFileHeaderSize] = {};
    std::memcpy(file, kMagic, sizeof kMagic);
    writeLE32(file + kFormatTagOffset, kFormatTag);
    writer.WriteRawData(file, sizeof file);
    unsigned char head[kMapHeaderSize] = {};
    writeLE32(head, static_cast<uint32_t>(m_mapId));
    // The field holds 255 bytes and the terminator; a longer name is cut.
    std::memcpy(head + kNameOffset, m_mapName.data(), std::min(m_mapName.size(), kNameField - 1));
    writeLE16(head + kColsOffset, GetTileColNum());
    writeLE16(head + kRowsOffset, GetTileRowNum());
    writeLE16(head + kTileHeightOffset, m_tileHeight);
    writeLE16(head + kTileWidthOffset, m_tileWidth);
    writer.WriteRawData(head, sizeof head);
    return true;
}

void Map::SetMapSize(unsigned int cols, unsigned int rows, unsigned int tileWidth, unsigned int tileHeight) {
    SetMapSizeNew(cols * tileWidth, rows * tileHeight, tileWidth, tileHeight);
}

void Map::SetMapSizeNew(unsigned int width, unsigned int height, unsigned int tileWidth, unsigned int tileHeight) {
    m_tileWidth = tileWidth;
    m_tileHeight = tileHeight;
    m_mapWidth = width;
    m_mapHeight = height;
    if (m_renderMode == kRenderModeChunks) SetUpChunkLayer();
}

void Map::SetUpChunkLayer() {
    if (m_chunkLayer == nullptr) m_chunkLayer = std::make_unique<MiddleRenderLayer>();
    constexpr unsigned int chunk = MiddleRenderLayer::kChunkSize;
    m_chunkLayer->SetMapRender(m_render);
    m_chunkLayer->setResourceLoadHandle(m_loadModule);
    // Rounds up so that a partly filled last chunk is covered: if a chunk were 100 pixels, a width
    // of 250 would give 349 / 100 = 3 columns.
    m_chunkLayer->SetCellWHAndNum(static_cast<int>(chunk), static_cast<int>(chunk),
                                  static_cast<int>((m_mapWidth + chunk - 1) / chunk),
                                  static_cast<int>((m_mapHeight + chunk - 1) / chunk));
    ++m_drawOrderCounter;
    // CreateShow returns how far to advance the counter, so whatever is shown next starts after
    // the numbers used here.
    m_drawOrderCounter += m_chunkLayer->CreateShow(m_drawOrderCounter);
    m_chunkLayer->SetViewSize(static_cast<int>(m_viewWidth), static_cast<int>(m_viewHeight));
    m_chunkLayer->SetViewCenter(static_cast<int>(m_viewCenterX), static_cast<int>(m_viewCenterY));
}

// Counts whole tiles only: a width of 1000 with 64-pixel tiles gives 15. SaveHeader stores this
// count rather than pixels, so such a map loads again with a width of 960.
unsigned int Map::GetTileColNum() const { return m_tileWidth != 0 ? m_mapWidth / m_tileWidth : 0; }

unsigned int Map::GetTileRowNum() const { return m_tileHeight != 0 ? m_mapHeight / m_tileHeight : 0; }

void Map::SetViewSize(unsigned int w, unsigned int h) {
    m_viewWidth = w;
    m_viewHeight = h;
}

void Map::SetViewCenter(unsigned int x, unsigned int y) {
    // Compares the requested centre with the stored, already clamped one, so after SetViewSize a
    // call with an unchanged centre stops here and the layers keep the old size.
    if (x == m_viewCenterX && y == m_viewCenterY) return;
    // Unsigned on purpose: a map narrower than half the view makes maxX wrap, so only the lower
    // bound applies.
    const unsigned int halfW = m_viewWidth / 2;
    // With a map 2000 wide and a view of 800, halfW is 400 and maxX 1600, so 1900 becomes 1600 and
    // 100 becomes 400. With a map 600 wide, maxX is 200, and the lower bound, applied last, wins:
    // the centre is 400 and the view begins at 0.
    const unsigned int maxX = m_mapWidth - halfW;
    if (x > maxX) x = maxX;
    if (x < halfW) x = halfW;
    const unsigned int halfH = m_viewHeight / 2;
    const unsigned int maxY = m_mapHeight - halfH;
    if (y > maxY) y = maxY;
    if (y < halfH) y = halfH;
    m_viewCenterX = x;
    m_viewCenterY = y;
    SetRenderRect(x, y, m_viewWidth, m_viewHeight);
}

void Map::SetViewBegin(unsigned int x, unsigned int y) { SetViewCenter(x + m_viewWidth / 2, y + m_viewHeight / 2); }

// x and y are the centre, not a corner. The values go straight to the layers without touching the
// map's own view fields, so after a direct call the view getters still return the previous window.
void Map::SetRenderRect(unsigned int x, unsigned int y, unsigned int w, unsigned int h) {
    if (m_chunkLayer != nullptr) {
        m_chunkLayer->SetViewSize(static_cast<int>(w), static_cast<int>(h));
        m_chunkLayer->SetViewCenter(static_cast<int>(x), static_cast<int>(y));
    }
    for (auto& layer : m_layers) {
        layer->SetViewSize(static_cast<int>(w), static_cast<int>(h));
        layer->SetViewCenter(static_cast<int>(x), static_cast<int>(y));
    }
}

std::string Map::NewLayerName(const char* prefix) const {
    for (int n = 1;; ++n) {
        // Takes the lowest free number: with 1 and 3 in use the new layer gets 2.
        std::string name = prefix + std::to_string(n);
        if (GetLayerByName(name) == nullptr) return name;
    }
}

int Map::ClampIndex(int index) const {
    const int count = GetLayerCount();
    // The count itself is a valid result, since inserting at begin() + count appends: index 5 with
    // three layers becomes 3.
    return index < 0 || index > count ? count : index;
}

// In chunk mode the index is ignored and the layer never enters m_layers, so GetLayerCount and the
// lookups by name or ID do not see it. The raw pointer is taken first because the unique_ptr is
// moved away in both branches.
Layer* Map::InsertLayer(std::unique_ptr<Layer> layer, int index) {
    Layer* added = layer.get();
    if (m_renderMode == kRenderModeChunks) {
        if (m_chunkLayer == nullptr) SetUpChunkLayer();
        m_chunkLayer->AddLayer(std::move(layer));
    } else {
        added->SetRender(m_render);
        m_drawOrderCounter += added->CreateShow(m_drawOrderCounter);
        m_layers.insert(m_layers.begin() + ClampIndex(index), std::move(layer));
    }
    added->SetViewSize(static_cast<int>(m_viewWidth), static_cast<int>(m_viewHeight));
    added->SetViewCenter(static_cast<int>(m_viewCenterX), static_cast<int>(m_viewCenterY));
    return added;
}

Background* Map::AddTileLayer(int index) {
    auto layer = std::make_unique<Background>();
    layer->SetName(NewLayerName("tile_layer_"));
    layer->SetLayerID(GetLayerNewID());
    layer->SetSpriteSink(m_sink);
    auto* tile = static_cast<Background*>(InsertLayer(std::move(layer), index));
    m_loadModule->clearObject();
    tile->setResourceLoadHandle(m_loadModule);
    m_currentTileLayer = tile;
    return tile;
}

ElemGroup* Map::AddAdornmentLayer(int index) {
    auto layer = std::make_unique<ElemGroup>();
    layer->SetName(NewLayerName("adornment_layer_"));
    layer->SetLayerID(GetLayerNewID());
    return static_cast<ElemGroup*>(AddLayer(std::move(layer), index));
}

// The layer gets the view as it is now; being unlisted, it is not reached by later SetRenderRect
// calls, so the caller has to pass on view changes.
std::unique_ptr<MetaLayer> Map::AddMetaLayer() {
    auto layer = std::make_unique<MetaLayer>();
    layer->SetRender(m_render);
    layer->SetLayerID(GetLayerNewID());
    layer->SetViewSize(static_cast<int>(m_viewWidth), static_cast<int>(m_viewHeight));
    layer->SetViewCenter(static_cast<int>(m_viewCenterX), static_cast<int>(m_viewCenterY));
    return layer;
}

Layer* Map::AddLayer(std::unique_ptr<Layer> layer, int index) {
    if (!KV_CHECK(layer != nullptr)) return nullptr;
    return InsertLayer(std::move(layer), index);
}

Layer* Map::GetLayerByName(const std::string& name) const {
    const int index = GetLayerIndexByName(name);
    return index < 0 ? nullptr : m_layers[static_cast<size_t>(index)].get();
}

int Map::GetLayerIndexByName(const std::string& name) const {
    for (size_t i = 0; i < m_layers.size(); ++i) {
        if (m_layers[i]->GetName() == name) return static_cast<int>(i);
    }
    return -1;
}

Layer* Map::GetLayerByID(int id) const {
    for (const auto& layer : m_layers) {
        if (layer->GetLayerID() == id) return layer.get();
    }
    return nullptr;
}

int Map::GetLayerNewID() const {
    for (int id = 1;; ++id) {
        if (GetLayerByID(id) == nullptr) return id;
    }
}

void Map::DelLayerByName(const std::string& name) {
    const int index = GetLayerIndexByName(name);
    if (index < 0) return;
    Layer* layer = m_layers[static_cast<size_t>(index)].get();
    // m_currentTileLayer points at a tile layer without owning it, so deleting one here could
    // leave addSprite with a dangling pointer.
    if (layer->GetLayerType() == Layer::kTileLayer) return;
    layer->DestroyShow();
    // Has to be read before erase destroys the layer. The counter goes back to the deleted layer's
    // number, and all remaining layers are shown again from there in list order.
    m_drawOrderCounter = layer->GetDrawOrder();
    m_layers.erase(m_layers.begin() + index);
    for (auto& remaining : m_layers) m_drawOrderCounter += remaining->CreateShow(m_drawOrderCounter);
}

void Map::DelAllLayers() {
    for (auto& layer : m_layers) layer->DestroyShow();
    m_layers.clear();
    // The render mode is kept, so in chunk mode the next added layer or size change builds a new
    // chunk layer.
    if (m_chunkLayer != nullptr) {
        m_chunkLayer->DestroyShow();
        m_chunkLayer.reset();
    }
    m_currentTileLayer = nullptr;
    m_drawOrderCounter = 0;
}

// Renumbers the listed layers from 0 in list order. This matters after an insertion in the middle,
// because InsertLayer gives the new layer the next numbers of the counter whatever its index. The
// chunk layer is not included.
void Map::ResetLayersShow() {
    m_drawOrderCounter = 0;
    for (auto& layer : m_layers) m_drawOrderCounter += layer->CreateShow(m_drawOrderCounter);
}

Layer* Map::GetLayer(int index) const {
    return index >= 0 && index < GetLayerCount() ? m_layers[static_cast<size_t>(index)].get() : nullptr;
}

void Map::Render() {
    if (m_chunkLayer != nullptr) m_chunkLayer->Render();
    for (auto& layer : m_layers) layer->Render();
    if (m_render == nullptr) return;
    // Cells beyond the view are built ahead of a pan, not drawn.
    GlMapRender::DrawWindow window(static_cast<int>(GetViewBeginX()), static_cast<int>(GetViewBeginY()),
                                   static_cast<int>(m_viewWidth), static_cast<int>(m_viewHeight));
    // The named window object lives until the function returns and so covers this call; an unnamed
    // temporary would be gone before it.
    if (iShowManager* manager = m_render->GetShowManager()) manager->Render();
}

void Map::Tick() {
    if (!m_loading && m_renderMode == kRenderModeChunks && m_chunkLayer != nullptr) m_chunkLayer->Tick();
}

void Map::setRenderMode(RenderMode mode) {
    if (mode != kRenderModeLayers && mode != kRenderModeChunks) {
        engine::log("Map::setRenderMode: unknown mode %d, kept %d", static_cast<int>(mode), static_cast<int>(m_renderMode));
        return;
    }
    // Switching to chunks builds nothing yet; SetMapSizeNew or the first added layer does that.
    m_renderMode = mode;
    if (mode == kRenderModeLayers && m_chunkLayer != nullptr) {
        m_chunkLayer->DestroyShow();
        m_chunkLayer.reset();
    }
}

bool Map::addSprite(engine::Node* node, int layerTag) {
    return m_currentTileLayer != nullptr && m_currentTileLayer->addSprite(node, layerTag);
}

void Map::removeSprite(engine::Node*) {}

void Map::SetSpriteSink(iMapSpriteSink* sink) {
    m_sink = sink;
    for (auto& layer : m_layers) {
        if (auto* tiles = dynamic_cast<Background*>(layer.get())) tiles->SetSpriteSink(sink);
    }
    if (m_chunkLayer == nullptr) return;
    for (int i = 0; i < m_chunkLayer->GetInnerLayerCount(); ++i) {
        if (auto* tiles = dynamic_cast<Background*>(m_chunkLayer->GetInnerLayer(i))) tiles->SetSpriteSink(sink);
    }
}

void Map::OnMapDataLoaded() {
    if (m_renderMode == kRenderModeChunks) {
        if (m_chunkLayer != nullptr)
            m_chunkLayer->gatherChunkImages(m_mapId, static_cast<int>(m_mapWidth), static_cast<int>(m_mapHeight),
                                            m_loadModule);
    } else {
        std::set<int> ids;
        for (auto& layer : m_layers) layer->gatherImageIds(0, 0, 0, 0, ids);
    }
    // Set before registering: if the loader reported completion from inside the next call, setting
    // it afterwards would leave the map marked as loading and Tick idle.
    m_loading = true;
    KvResourceLoad::sharedResourceLoadCache()->setCompleteEventOnce(this);
}

// The chunk layer handles the loaded pictures before the listener is told. m_loading is cleared
// last, so IsLoading still returns true inside onMapLoadingCompleted.
void Map::onLoadCompleted() {
    if (m_renderMode == kRenderModeChunks && m_chunkLayer != nullptr) m_chunkLayer->onMapImagesLoaded();
    if (m_loadingEvent != nullptr) m_loadingEvent->onMapLoadingCompleted();
    m_loading = false;
}

}  // namespace cmap
