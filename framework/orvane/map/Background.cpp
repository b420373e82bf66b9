#include "framework/orvane/map/Background.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "framework/orvane/map/MapRecordReader.h"
#include "framework/orvane/map/iBackgroundShow.h"
#include "framework/orvane/stream/BinaryWriterNet.h"

namespace cmap {

namespace {

// The smallest cell record: an image count and the flag.
constexpr int64_t kMinCellRecord = 2 + 4;

}  // namespace

Background::Background() : CellGroup(kTileLayer) {}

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
            if (count < 0 || !reader.Need(4 * static_cast<int64_t>(count) + 4)) {
                engine::log("Background::Load: layer %d: cell (%d, %d) is damaged or cut short", m_layerId, c, r);
                return false;
            }
            ids.resize(static_cast<size_t>(count));
            for (int& id : ids) id = reader.Int();
            const int flag = reader.Int();
            for (int id : ids) SetCellImage(id, flag, c, r);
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

void Background::Render() { InternalRender(); }

void Background::SetIsVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    m_dirty = true;
    if (!visible && m_show != nullptr) m_show->Clear();
}

void Background::gatherImageIds(int, int, int, int, std::set<int>&) { Render(); }

void Background::SetCellImage(int imageId, int flag, int col, int row) {
    BackgroundCell* cell = GetCellInfo(col, row);
    if (cell == nullptr) return;
    cell->cellIndex = col + row * m_cols;
    cell->flag = flag;
    if (imageId != 0 && std::find(cell->imageIds.begin(), cell->imageIds.end(), imageId) == cell->imageIds.end()) {
        if (!cell->imageIds.empty())
            engine::log("Background::backgroudLoadCell is null, beginX:%d, beginY:%d", col / 128, row / 128);
        cell->imageIds.push_back(imageId);
    }
    m_dirty = true;
}

void Background::SetCellFlag(int flag, int col, int row) {
    BackgroundCell* cell = GetCellInfo(col, row);
    if (cell == nullptr) return;
    cell->flag = flag;
    m_dirty = true;
}

void Background::InternalBuildBuf(int firstCol, int colCount, int firstRow, int rowCount) {
    if (m_show == nullptr || !m_visible) return;
    m_show->Clear();
    CellGroup::InternalBuildBuf(firstCol, colCount, firstRow, rowCount);
}

void Background::InternalBuildCellBuf(int x, int y, BackgroundCell& record) {
    if (record.imageIds.size() >= 2)
        engine::log("Background::backgroudLoadCell is null, beginX:%d, beginY:%d", x / 128, y / 128);
    if (record.imageIds.empty()) return;
    m_show->create(record.flag, record.imageIds.front(), record.cellIndex, x, y);
}

}  // namespace cmap
