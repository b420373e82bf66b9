/*
 * Copies fields out of a memory stream's block at a position of its own. The first read that does
 * not fit makes the later ones yield nothing too, so a caller can read several fields and test
 * Ok() once.
 */
#include "framework/orvane/map/MapRecordReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/orvane/stream/iMemoryStream.h"

namespace cmap {

MapRecordReader::MapRecordReader(iStream& stream) : m_stream(stream) {
    auto* memory = dynamic_cast<iMemoryStream*>(&stream);
    if (memory == nullptr || !stream.IsOpen() || stream.IsMapped()) return;
    m_size = stream.GetSize();
    m_pos = stream.GetPosition();
    m_data = m_size > 0 ? static_cast<const unsigned char*>(memory->GetRawPointer()) : nullptr;
    m_open = true;
    m_ok = true;
}

MapRecordReader::~MapRecordReader() {
    if (m_open) m_stream.Seek(static_cast<int>(m_pos), iStream::Begin);
}

// The factors are capped at INT_MAX first, so the 64-bit products cannot overflow. Cells 64 pixels
// wide allow at most 33554431 columns.
bool MapRecordReader::GridFits(int64_t cellWidth, int64_t cellHeight, int64_t cols, int64_t rows) {
    return cellWidth > 0 && cellHeight > 0 && cellWidth <= INT_MAX && cellHeight <= INT_MAX && cols >= 0 && rows >= 0 &&
           cols <= INT_MAX && rows <= INT_MAX && cols * cellWidth <= INT_MAX && rows * cellHeight <= INT_MAX;
}

bool MapRecordReader::Need(int64_t bytes) {
    if (m_ok && bytes >= 0 && bytes <= Remaining()) return true;
    m_ok = false;
    return false;
}

void MapRecordReader::Raw(void* out, int64_t n) {
    if (n <= 0 || !Need(n)) return;
    std::memcpy(out, m_data + m_pos, static_cast<size_t>(n));
    m_pos += n;
}

void MapRecordReader::String(std::string& out) {
    out.clear();
    const unsigned short n = UShort();
    if (n == 0 || !Need(n)) return;
    // A length of 1500 keeps 1023 bytes but moves on by 1500, so the next field starts in the
    // right place.
    out.assign(reinterpret_cast<const char*>(m_data + m_pos), std::min<size_t>(n, kMaxString));
    m_pos += n;
}

}  // namespace cmap
