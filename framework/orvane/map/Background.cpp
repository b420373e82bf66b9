/*
 * Manages a grid of background tiles and builds just the cells around the view. Loading fills the
 * cell records; rendering turns the view into a cell range and, when that range changes, compares
 * it with the sorted list of built cells to remove those that left and build those that entered.
 * Building a cell creates its tile in the show, queues its texture with the load module and puts
 * the cell's sprites on the map; removal undoes all three. Show, load module and sink may each be
 * null, and their step is then skipped.
 */
#include "framework/orvane/map/Background.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "framework/orvane/render/KvLoadTextureModule.h"
#include "framework/orvane/map/iMapSpriteSink.h"
#include "framework/orvane/map/MapRecordReader.h"
#include "framework/orvane/map/iBackgroundShow.h"
#include "framework/orvane/stream/BinaryWriterNet.h"

namespace cmap {

namespace {

// The smallest cell record: an image count and the flag.
constexpr int64_t kMinCellRecord = 2 + 4;

}  // namespace

Background::Background() : CellGroup(kTileLayer) {}

Background::~Background() {
    DestroyShow();
    if (m_loadModule != nullptr) {
        // The load module still holds one entry per built cell with a picture. This walk needs
        // both m_built and the cell records, so it comes before Destory.
        for (int index : m_built) {
            const BackgroundCell& cell = m_cells[static_cast<size_t>(index)];
            if (!cell.imageIds.empty()) m_loadModule->removeObject(cell.imageIds.front());
        }
    }
    Destory();
}

bool Background::Load(iStream& stream) {
    MapRecordReader reader(stream);
    if (!LoadHead(reader)) {
        engine::log("Background::Load: layer head cut short");
        return false;
    }
    const int64_t cellWidth = reader.UInt();
    const int64_t cellHeight = reader.UInt();
    const int64_t cols = reader.UInt();
    const int64_t rows = reader.UInt();
    if (!reader.Ok()) {
        engine::log("Background::Load: layer %d: grid size cut short", m_layerId);
        return false;
    }
    // The cell count is bounded by the bytes left before the grid is set up: at 6 bytes for the
    // smallest record, 60 remaining bytes allow at most 10 cells. A damaged head therefore cannot
    // ask for a huge grid.
    if (!MapRecordReader::GridFits(cellWidth, cellHeight, cols, rows) ||
        cols * rows > reader.Remaining() / kMinCellRecord) {
        engine::log("Background::Load: layer %d: bad grid %lldx%lld cells of %lldx%lld px for %lld bytes", m_layerId,
                    static_cast<long long>(cols), static_cast<long long>(rows), static_cast<long long>(cellWidth),
                    static_cast<long long>(cellHeight), static_cast<long long>(reader.Remaining()));
        return false;
    }
    SetCellWHAndNum(static_cast<int>(cellWidth), static_cast<int>(cellHeight), static_cast<int>(cols),
                    static_cast<int>(rows));
    std::vector<int> ids;
    // A grid without cells has no cell records, however large its other side.
    if (m_cells.empty()) return true;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_cols; ++c) {
            const int count = reader.Short();
            // The record needs 4 bytes per picture id plus 4 for the flag, so 3 ids need 16.
            // Checking first keeps a false count from sizing ids or reading past the end.
            if (count < 0 || !reader.Need(4 * static_cast<int64_t>(count) + 4)) {
                engine::log("Background::Load: layer %d: cell (%d, %d) is damaged or cut short", m_layerId, c, r);
                return false;
            }
            ids.resize(static_cast<size_t>(count));
            for (int& id : ids) id = reader.Int();
            const int flag = reader.Int();
            for (int id : ids) SetCellImage(id, flag, c, r);
            // A record without picture ids never reaches SetCellImage, so its flag has to be
            // stored separately.
            SetCellFlag(flag, c, r);
        }
    }
    return true;
}

bool Background::Save(iStream& stream) const {
    BinaryWriterNet writer;
    writer.SetStream(&stream, false);
    if (!writer.Open()) return false;
    SaveHead(writer);
    writer.WriteUInt(static_cast<unsigned int>(m_cellWidth));
    writer.WriteUInt(static_cast<unsigned int>(m_cellHeight));
    writer.WriteUInt(static_cast<unsigned int>(m_cols));
    writer.WriteUInt(static_cast<unsigned int>(m_rows));
    for (const BackgroundCell& cell : m_cells) {
        // A cell that was given only picture id 0 still has its index; writing that id keeps it so.
        if (cell.imageIds.empty() && cell.cellIndex >= 0) {
            writer.WriteShort(1);
            writer.WriteInt(0);
        } else {
            writer.WriteShort(static_cast<short>(cell.imageIds.size()));
            for (int id : cell.imageIds) writer.WriteInt(id);
        }
        writer.WriteInt(cell.flag);
    }
    return true;
}

void Background::Render() {
    if (!m_dirty || m_cols <= 0 || m_rows <= 0 || m_cellWidth <= 0 || m_cellHeight <= 0) return;
    // The wider type keeps the subtraction from overflowing for extreme view positions; ClampToInt
    // brings the results back into range.
    const long long beginX = static_cast<long long>(m_viewCenterX) - m_halfViewWidth;
    const long long beginY = static_cast<long long>(m_viewCenterY) - m_halfViewHeight;
    // One cell more on the left, top and bottom and two on the right, so a pan finds its cells loaded.
    CellRange range;
    // With cells 128 wide, a center at 1000 and a view of 800, the range is taken from 1000 - 400
    // - 128 = 472 over 800 + 384 = 1184 pixels.
    GetViewInfo(m_cellWidth, ClampToInt(beginX - m_cellWidth), ClampToInt(m_viewWidth + 3LL * m_cellWidth),
                range.firstCol, range.colCount);
    GetViewInfo(m_cellHeight, ClampToInt(beginY - m_cellHeight), ClampToInt(m_viewHeight + 2LL * m_cellHeight),
                range.firstRow, range.rowCount);
    ClipToGrid(range);
    // A pan that stays within the same cells ends here without touching any tile.
    if (range != m_buildRange) {
        m_buildRange = range;
        if (m_show != nullptr && m_visible) mixedOperation(range);
    }
    m_dirty = false;
}

// Merges two ascending sequences, the built indices and the new range in row order, in a single
// pass. In a grid with 10 columns, going from built cells 2, 3, 4 to columns 3 to 5 of row 0
// removes 2, keeps 3 and 4, and builds 5.
void Background::mixedOperation(const CellRange& range) {
    std::vector<int> next;
    next.reserve(static_cast<size_t>(range.colCount) * static_cast<size_t>(range.rowCount));
    auto old = m_built.begin();
    for (int r = range.firstRow; r < range.firstRow + range.rowCount; ++r) {
        for (int c = range.firstCol; c < range.firstCol + range.colCount; ++c) {
            const int index = c + r * m_cols;
            for (; old != m_built.end() && *old < index; ++old) removeObject(*old, m_cells[static_cast<size_t>(*old)]);
            const bool wasBuilt = old != m_built.end() && *old == index;
            if (wasBuilt) ++old;
            BackgroundCell& cell = m_cells[static_cast<size_t>(index)];
            // Cells that were never given a picture id have no index and stay out of the built
            // list.
            if (cell.cellIndex < 0) continue;
            if (!wasBuilt) InternalBuildCellBuf(c * m_cellWidth, r * m_cellHeight, cell);
            // Indices are appended in ascending order; the next merge and the binary search in
            // IsCellBuilt both depend on that.
            next.push_back(index);
        }
    }
    for (; old != m_built.end(); ++old) removeObject(*old, m_cells[static_cast<size_t>(*old)]);
    m_built.swap(next);
}

// Takes the cell's top left corner in map pixels. Only the first picture id is used, and its load
// is queued only if the show reports the tile as created.
void Background::InternalBuildCellBuf(int x, int y, BackgroundCell& record) {
    if (record.imageIds.size() >= 2)
        engine::log("Background::backgroudLoadCell is null, beginX:%d, beginY:%d", x / 128, y / 128);
    if (record.imageIds.empty()) return;
    const int imageId = record.imageIds.front();
    if (m_show->create(record.flag, imageId, record.cellIndex, x, y) && m_loadModule != nullptr)
        m_loadModule->addLoadObject(imageId, record.cellIndex, m_show);
    auto sprites = m_sprites.find(record.cellIndex);
    if (sprites == m_sprites.end() || m_sink == nullptr) return;
    for (engine::Node* node : sprites->second) {
        // Nodes are appended in order, so the first one still in the scene ends the walk.
        if (node->getParent() != nullptr) break;
        m_sink->EnterMap(node, node->getTag());
    }
}

// Unloads by the first picture id, the same one InternalBuildCellBuf queued. The cell's nodes
// leave the map but stay retained in m_sprites, so they can enter again when the cell is rebuilt.
void Background::removeObject(int cellIndex, const BackgroundCell& record) {
    // A cell whose only picture id was 0 never queued a load, so it has nothing to unload.
    if (!record.imageIds.empty() && m_loadModule != nullptr) m_loadModule->removeObject(record.imageIds.front());
    if (m_show != nullptr) m_show->Remove(cellIndex);
    auto sprites = m_sprites.find(cellIndex);
    if (sprites == m_sprites.end() || m_sink == nullptr) return;
    for (engine::Node* node : sprites->second) m_sink->LeaveMap(node);
}

void Background::SetIsVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    m_dirty = true;
    if (!visible && m_show != nullptr) m_show->Clear();
}

// The arguments are ignored and the set stays as it was: textures are queued while cells are
// built, so rendering is enough.
void Background::gatherImageIds(int, int, int, int, std::set<int>&) { Render(); }

void Background::setResourceLoadHandle(KvLoadTextureModule* module) {
    m_loadModule = module;
    if (module != nullptr) module->addBackgroundShow(m_show);
}

void Background::DestroyShow() {
    // Loads still queued for the show would otherwise reach it after it is gone.
    if (m_loadModule != nullptr && m_show != nullptr) m_loadModule->removeBackgroundShow(m_show);
    CellGroup::DestroyShow();
}

void Background::Destory() {
    // Built indices and sprite lists refer to cells of the current grid, so both are dropped
    // before the base tears down.
    m_built.clear();
    releaseSprites();
    CellGroup::Destory();
}

// Files a node under the cell that contains its position. With 128 px cells and 10 columns, a node
// at (300, 130) falls in column 2, row 1, which is index 12. The node is retained until
// releaseSprites, and its tag carries the layer tag that is later passed to the sink.
bool Background::addSprite(engine::Node* node, int layerTag) {
    if (node == nullptr || m_cells.empty() || m_cellWidth <= 0 || m_cellHeight <= 0) return false;
    const float x = node->getPositionX();
    const float y = node->getPositionY();
    // Column and row are each checked against the grid, so a node past the right edge is refused
    // rather than landing in the next row.
    if (!(x >= 0.f && y >= 0.f && x < static_cast<float>(m_totalWidth) && y < static_cast<float>(m_totalHeight)))
        return false;
    const int col = static_cast<int>(x) / m_cellWidth;
    const int row = static_cast<int>(y) / m_cellHeight;
    // A large total can round up when converted to float, so the computed column and row are
    // checked again.
    if (col >= m_cols || row >= m_rows) return false;
    node->setTag(layerTag);
    node->retain();
    m_sprites[col + row * m_cols].push_back(node);
    return true;
}

bool Background::IsCellBuilt(int col, int row) const {
    if (!HasCell(col, row)) return false;
    return std::binary_search(m_built.begin(), m_built.end(), col + row * m_cols);
}

size_t Background::GetSpriteCount(int col, int row) const {
    if (!HasCell(col, row)) return 0;
    auto it = m_sprites.find(col + row * m_cols);
    return it == m_sprites.end() ? 0 : it->second.size();
}

// Balances the retain each node received in addSprite.
void Background::releaseSprites() {
    for (auto& [index, nodes] : m_sprites) {
        for (engine::Node* node : nodes) node->release();
    }
    m_sprites.clear();
}

void Background::SetCellImage(int imageId, int flag, int col, int row) {
    BackgroundCell* cell = GetCellInfo(col, row);
    if (cell == nullptr) return;
    cell->cellIndex = col + row * m_cols;
    cell->flag = flag;
    // Id 0 and repeats are not stored, though the cell still gets its index and flag: ids 0, 5, 5
    // leave just 5.
    if (imageId != 0 && std::find(cell->imageIds.begin(), cell->imageIds.end(), imageId) == cell->imageIds.end()) {
        if (!cell->imageIds.empty())
            engine::log("Background::backgroudLoadCell is null, beginX:%d, beginY:%d", col / 128, row / 128);
        cell->imageIds.push_back(imageId);
    }
    m_dirty = true;
}

// Leaves the cell index alone, so a flag by itself does not make a cell buildable.
void Background::SetCellFlag(int flag, int col, int row) {
    BackgroundCell* cell = GetCellInfo(col, row);
    if (cell == nullptr) return;
    cell->flag = flag;
    m_dirty = true;
}

}  // namespace cmap
