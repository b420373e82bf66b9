/*
 * Reads and writes a grid of one-byte cells with a legend that pairs colours with values. Load
 * checks the version tag, the grid and the byte total before it changes the kind, the legend or
 * the cells. Save writes the fields in the order Load reads them, so a change to one needs the
 * same change in the other.
 */
#include "framework/orvane/map/MetaLayer.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "framework/orvane/map/MapRecordReader.h"
#include "framework/orvane/stream/BinaryWriterNet.h"

namespace cmap {

namespace {

// A 4-byte colour and a 1-byte value, as the loops in Load and Save handle them.
constexpr int64_t kLegendEntryBytes = 4 + 1;

}  // namespace

MetaLayer::MetaLayer() : CellGroup(kMetaLayer) {}

bool MetaLayer::Load(iStream& stream) {
    MapRecordReader reader(stream);
    if (!LoadHead(reader)) {
        engine::log("MetaLayer::Load: layer head cut short");
        return false;
    }
    const unsigned int version = reader.UInt();
    if (!reader.Ok() || version != ver_0_flag) {
        engine::log("MetaLayer::Load: layer %d: version tag 0x%08X is not 0x%08X", m_layerId, version, ver_0_flag);
        return false;
    }
    // Held unsigned in 64 bits, a stored 0xFFFFFFFF stays 4294967295 and fails GridFits instead of
    // turning into -1.
    const int64_t cellWidth = reader.UInt();
    const int64_t cellHeight = reader.UInt();
    const int64_t cols = reader.UInt();
    const int64_t rows = reader.UInt();
    // Two bytes read only to reach the kind; Save writes 0 there.
    reader.UShort();
    const int kind = reader.Char();
    const int64_t legendCount = reader.Short();
    if (!reader.Ok()) {
        engine::log("MetaLayer::Load: layer %d: grid size cut short", m_layerId);
        return false;
    }
    // Three legend entries and 100x50 cells need 15 + 5000 = 5015 bytes. Checking this before the
    // loop and the sizing keeps a false count from causing a huge allocation.
    if (!MapRecordReader::GridFits(cellWidth, cellHeight, cols, rows) || legendCount < 0 ||
        legendCount * kLegendEntryBytes + cols * rows > reader.Remaining()) {
        engine::log("MetaLayer::Load: layer %d: bad grid %lldx%lld cells of %lldx%lld px, %lld legend entries for %lld "
                    "bytes",
                    m_layerId, static_cast<long long>(cols), static_cast<long long>(rows),
                    static_cast<long long>(cellWidth), static_cast<long long>(cellHeight),
                    static_cast<long long>(legendCount), static_cast<long long>(reader.Remaining()));
        return false;
    }
    m_metaKind = kind;
    m_legend.clear();
    for (int64_t i = 0; i < legendCount; ++i) {
        const int color = reader.Int();
        // A repeated colour or value is dropped but its bytes are still consumed, so the cells are
        // read from the right offset. Saving such a layer then writes fewer entries.
        AddLegend(color, reader.Char());
    }
    // The cells must be sized before Raw, which fills exactly as many bytes as m_cells holds.
    SetCellWHAndNum(static_cast<int>(cellWidth), static_cast<int>(cellHeight), static_cast<int>(cols),
                    static_cast<int>(rows));
    if (!m_cells.empty()) reader.Raw(m_cells.data(), static_cast<int64_t>(m_cells.size()));
    return reader.Ok();
}

bool MetaLayer::Save(iStream& stream) const {
    BinaryWriterNet writer;
    writer.SetStream(&stream, false);
    if (!writer.Open()) return false;
    SaveHead(writer);
    writer.WriteUInt(ver_0_flag);
    writer.WriteUInt(static_cast<unsigned int>(m_cellWidth));
    writer.WriteUInt(static_cast<unsigned int>(m_cellHeight));
    writer.WriteUInt(static_cast<unsigned int>(m_cols));
    writer.WriteUInt(static_cast<unsigned int>(m_rows));
    writer.WriteUShort(0);
    writer.WriteChar(static_cast<signed char>(m_metaKind));
    writer.WriteShort(static_cast<short>(m_legend.size()));
    for (const LegendEntry& entry : m_legend) {
        writer.WriteInt(entry.color);
        writer.WriteChar(entry.value);
    }
    if (!m_cells.empty()) writer.WriteRawData(m_cells.data(), m_cells.size());
    return true;
}

// Skipping a layer of another kind counts as success.
bool MetaLayer::SaveBlockData(iStream& stream) const { return m_metaKind == kWalkability ? Save(stream) : true; }

void MetaLayer::Render() { InternalRender(); }

bool MetaLayer::AddLegend(int color, signed char value) {
    // Colours and values pair one to one: after (5, 1), both (5, 2) and (6, 1) are refused.
    const bool taken = std::any_of(m_legend.begin(), m_legend.end(), [&](const LegendEntry& e) {
        return e.color == color || e.value == value;
    });
    if (taken) return false;
    m_legend.push_back(LegendEntry{color, value});
    return true;
}

void MetaLayer::InternalBuildCellBuf(int, int, unsigned char&) {}

}  // namespace cmap
