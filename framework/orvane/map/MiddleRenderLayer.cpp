/*
 * Draws inner layers into one texture per chunk and shows those textures as dynamic images. Render
 * decides whether a pass is due; the pass first prepares the inner layers for the whole range,
 * then draws or reuses each chunk and shows it. Tick takes textures back from chunks out of view
 * and keeps them in a pool for later draws. The built and visible lists point into the cell
 * records, so they must be emptied before those records go.
 */
#include "framework/orvane/map/MiddleRenderLayer.h"

#include <algorithm>
#include <ctime>

#include "engine/director/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/BackgroundShow.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/GlMapRender.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "framework/orvane/map/iMapRender.h"
#include "framework/orvane/render/KvLoadTextureModule.h"

namespace cmap {

namespace {

constexpr long kTickPeriod = 2;  // seconds
// Inner layers get orders 0, 100, 200 and so on, in the order they were added.
constexpr int kInnerOrderStep = 100;

long wallSeconds() { return static_cast<long>(std::time(nullptr)); }

iImageSetInfo* images() { return GlMapFactory::Instance()->GetImageSetInfo(); }

}  // namespace

MiddleRenderLayer::MiddleRenderLayer() : CellGroup(kTileLayer), m_clock(wallSeconds) {}

MiddleRenderLayer::~MiddleRenderLayer() {
    Destory();
    DestroyShow();
    m_inner.clear();
    // Pooled textures belong to no record, so their retain is given back here.
    for (engine::RenderTexture* texture : m_pool) texture->release();
}

// An empty function brings the wall clock back, so m_clock can always be called.
void MiddleRenderLayer::SetClock(Clock clock) { m_clock = clock ? std::move(clock) : Clock(wallSeconds); }

void MiddleRenderLayer::AddLayer(std::unique_ptr<Layer> layer) {
    if (layer == nullptr) return;
    layer->DestroyShow();
    layer->SetRender(nullptr);
    m_inner.push_back(std::move(layer));
    // Makes the next pass hand the private renderer and an order to all inner layers, the new one
    // included.
    m_innerShowsMade = false;
}

Layer* MiddleRenderLayer::GetInnerLayer(int index) const {
    return index >= 0 && index < GetInnerLayerCount() ? m_inner[static_cast<size_t>(index)].get() : nullptr;
}

void MiddleRenderLayer::Render() {
    if (m_viewWidth <= 0 || m_viewHeight <= 0 || m_cols <= 0 || m_rows <= 0) return;
    // Chunks drawn while pictures were missing are drawn again once those have come (or given up):
    // not at every single arrival, which would redraw the chunks once per picture.
    if (picturesArrived()) m_arrivalsPending = true;
    // Waiting ends when there is no load module, when its queue is empty, or when no inner picture
    // is missing. Until then m_arrivalsPending carries the arrival over to later calls.
    const bool settled =
        m_loadModule == nullptr || m_loadModule->loadingRemainderObject() == 0 || innerMissing() == 0;
    if (m_arrivalsPending && settled) {
        m_arrivalsPending = false;
        // If no built chunk was drawn with pictures missing, the arrival causes no redraw.
        for (ChunkCell* chunk : m_built) {
            if (chunk->missingPictures) m_imagesLoaded = true;
        }
    }
    if (!m_dirty && !m_imagesLoaded) return;
    // Drawing again must not wait for the view to move: forget the ranges so the pass rebuilds.
    if (m_imagesLoaded) m_visibleRange = m_buildRange = CellRange{-1, -1, 0, 0};
    m_dirty = true;
    InternalRender();
    // Reset only after the pass, because InternalBuildCellBuf reads the flag to redraw chunks that
    // already have a texture.
    m_imagesLoaded = false;
}

bool MiddleRenderLayer::picturesArrived() {
    long delivered = 0;
    for (const auto& layer : m_inner) {
        auto* tiles = dynamic_cast<Background*>(layer.get());
        if (auto* show = tiles ? dynamic_cast<BackgroundShow*>(tiles->GetShow()) : nullptr)
            delivered += show->GetDeliveredCount();
    }
    // Compares the total with that of the last call, so a total that fell, say after a show was
    // replaced, counts as a change too.
    const bool arrived = delivered != m_deliveries;
    m_deliveries = delivered;
    return arrived;
}

// Both lists are refilled by each pass, so an empty range leaves nothing visible. The inner layers
// must be ready before the base class walks the cells, since renderChunk draws whatever the
// private show manager holds by then.
void MiddleRenderLayer::InternalBuildBuf(int firstCol, int colCount, int firstRow, int rowCount) {
    m_visible.clear();
    if (m_show != nullptr) m_show->Clear();
    if (colCount <= 0 || rowCount <= 0) return;
    prepareInnerLayers(firstCol, colCount, firstRow, rowCount);
    CellGroup::InternalBuildBuf(firstCol, colCount, firstRow, rowCount);
}

void MiddleRenderLayer::prepareInnerLayers(int firstCol, int colCount, int firstRow, int rowCount) {
    iMapRender* privateRender = GlMapFactory::Instance()->GetRender(kRenderKey);
    if (!m_innerShowsMade) {
        int order = 0;
        for (auto& layer : m_inner) {
            layer->SetRender(privateRender);
            layer->CreateShow(order);
            order += kInnerOrderStep;
        }
        m_innerShowsMade = true;
    }
    // The inner layers look at all chunks of the range at once, so drawing one chunk does not drop
    // the pictures another one just asked for.
    const int w = colCount * m_cellWidth;
    const int h = rowCount * m_cellHeight;
    for (auto& layer : m_inner) {
        layer->SetViewSize(w, h);
        // The centre of the range in map pixels: with 512-pixel cells, 3 columns from column 2
        // give w = 1536 and a centre of 1024 + 768 = 1792.
        layer->SetViewCenter(firstCol * m_cellWidth + w / 2, firstRow * m_cellHeight + h / 2);
        layer->Render();
    }
    // Taken after the inner layers have rendered and shared by the whole pass, so a chunk may be
    // marked for a picture that only its neighbour lacks.
    m_rangeMissing = innerMissing() != 0;
}

size_t MiddleRenderLayer::innerMissing() const {
    size_t missing = 0;
    for (const auto& layer : m_inner) {
        // Layers that are not a Background with a BackgroundShow add nothing to the count.
        auto* tiles = dynamic_cast<Background*>(layer.get());
        if (auto* show = tiles ? dynamic_cast<BackgroundShow*>(tiles->GetShow()) : nullptr)
            missing += show->GetMissingCount();
    }
    return missing;
}

void MiddleRenderLayer::InternalBuildCellBuf(int x, int y, ChunkCell& record) {
    // renderChunk lists the chunk as visible itself, so only the reuse branch does it here. If no
    // texture could be made, the chunk is neither listed nor shown.
    if (record.texture == nullptr || m_imagesLoaded) {
        renderChunk(x, y, record);
    } else {
        m_visible.push_back(&record);
    }
    showChunk(x, y, record);
}

void MiddleRenderLayer::showChunk(int x, int y, ChunkCell& record) {
    if (record.texture == nullptr) return;
    // The sprite is registered once and its id reused by later passes, until the chunk is recycled
    // or cleared.
    if (record.dynamicId == 0) record.dynamicId = images()->AddDynamicImage(record.texture->getSprite());
    // A chunk of the range outside the view still counts as visible for Tick; it just gets no show
    // entry.
    if (m_show != nullptr && overlapsView(x, y)) m_show->CreateDynamic(0, record.dynamicId, x, y);
}

// Touching edges count as overlap. With a view from 0 to 800 and 512-pixel cells, a chunk at x =
// -512 passes and one at 1024 does not. The 64-bit sums keep far positions from overflowing.
bool MiddleRenderLayer::overlapsView(int x, int y) const {
    const long long left = static_cast<long long>(m_viewCenterX) - m_halfViewWidth;
    const long long top = static_cast<long long>(m_viewCenterY) - m_halfViewHeight;
    const long long right = left + m_viewWidth;
    const long long bottom = top + m_viewHeight;
    return x + static_cast<long long>(m_cellWidth) >= left && x <= right && y + static_cast<long long>(m_cellHeight) >= top &&
           y <= bottom;
}

void MiddleRenderLayer::renderChunk(int x, int y, ChunkCell& record) {
    if (record.texture == nullptr) {
        if (!m_pool.empty()) {
            // The pool's retain passes to the record with the texture, so none is added here.
            record.texture = m_pool.back();
            m_pool.pop_back();
        } else {
            record.texture = engine::RenderTexture::create(m_cellWidth, m_cellHeight, engine::kTexture2DPixelFormatRGB565);
            if (record.texture == nullptr) return;  // logged by the render texture
            record.texture->retain();
        }
    }
    record.stamp = m_clock();
    record.missingPictures = m_rangeMissing;
    ++m_chunkDraws;
    // The clear also wipes what a pooled texture still shows of its former chunk.
    record.texture->beginWithClear(0.f, 0.f, 0.f, 0.f);
    engine::MatrixStack& modelView = engine::Director::getInstance()->getModelViewStack();
    // Moves the chunk's corner to the texture's origin: for a chunk at (1024, 512), map point
    // (1100, 600) lands on (76, 88).
    modelView.multiply(engine::Mat4::translation(static_cast<float>(-x), static_cast<float>(-y), 0.f));
    {
        // The inner block ends the draw window before the texture's own pass is closed.
        GlMapRender::DrawWindow window(x, y, m_cellWidth, m_cellHeight);
        if (iShowManager* manager = GlMapFactory::Instance()->GetRender(kRenderKey)->GetShowManager())
            manager->Render();
    }
    record.texture->end();
    record.texture->getSprite()->setPosition(
        engine::Point(x + m_cellWidth * 0.5f, y + m_cellHeight * 0.5f));
    // Keeps a redrawn chunk from entering m_built twice.
    if (!record.built) {
        record.built = true;
        m_built.push_back(&record);
    }
    m_visible.push_back(&record);
}

void MiddleRenderLayer::Tick() {
    const long now = m_clock();
    // The first call always goes through; m_ticked is needed because m_lastTick starts at 0, which
    // a clock may also return.
    if (m_ticked && now - m_lastTick < kTickPeriod) return;
    m_ticked = true;
    m_lastTick = now;
    const bool allVisible = std::all_of(m_built.begin(), m_built.end(), [this](ChunkCell* chunk) {
        return std::find(m_visible.begin(), m_visible.end(), chunk) != m_visible.end();
    });
    // With nothing to recycle, also when no chunk is built, the pool shrinks by one texture per
    // effective tick instead of all at once.
    if (allVisible) {
        if (!m_pool.empty()) {
            m_pool.back()->release();
            m_pool.pop_back();
        }
        return;
    }
    // Compacts the list in place: of A, B, C with B recycled, A and C move to the front and the
    // tail is erased. The write position never passes the read position.
    auto keep = m_built.begin();
    for (ChunkCell* chunk : m_built) {
        const bool visible = std::find(m_visible.begin(), m_visible.end(), chunk) != m_visible.end();
        // A chunk drawn within the current clock second is kept even when out of view, and can go
        // at a later tick.
        if (!visible && chunk->stamp < now) {
            recycle(*chunk);
        } else {
            *keep++ = chunk;
        }
    }
    m_built.erase(keep, m_built.end());
}

void MiddleRenderLayer::recycle(ChunkCell& record) {
    // Out of view, so its show entry went with the last rebuild; only the image set still names it.
    if (record.dynamicId != 0) images()->RemoveDynamicImage(record.dynamicId);
    record.dynamicId = 0;
    if (record.texture != nullptr) m_pool.push_back(record.texture);
    record.texture = nullptr;
    // Lets renderChunk list the chunk again once it gets a new texture.
    record.built = false;
    record.missingPictures = false;
}

// Releases the texture rather than pooling it. The record is not taken off m_built or m_visible,
// so the caller has to empty those.
void MiddleRenderLayer::InternalClearCell(ChunkCell& record) {
    if (record.dynamicId != 0) images()->RemoveDynamicImage(record.dynamicId);
    if (record.texture != nullptr) record.texture->release();
    record = ChunkCell();
}

void MiddleRenderLayer::ReleaseBuf() {
    // The chunk lists point into the records about to go.
    for (ChunkCell& record : m_cells) InternalClearCell(record);
    m_built.clear();
    m_visible.clear();
    CellGroup::ReleaseBuf();
}

void MiddleRenderLayer::Destory() {
    // Show entries refer to the chunks' dynamic images, so they go first.
    if (m_show != nullptr) m_show->Clear();
    m_built.clear();
    m_visible.clear();
    CellGroup::Destory();
}

void MiddleRenderLayer::gatherChunkImages(int, int, int, KvLoadTextureModule* module) {
    // Chunk pictures are drawn, not loaded: the inner layers queue their own pictures as chunks draw.
    m_loadModule = module;
}

// Setting both flags makes the next Render forget its ranges and redraw chunks that already have a
// texture, without waiting for arrivals to settle.
void MiddleRenderLayer::onMapImagesLoaded() {
    m_dirty = true;
    m_imagesLoaded = true;
}

}  // namespace cmap
