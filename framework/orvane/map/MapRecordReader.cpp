#include "framework/orvane/map/MapRecordReader.h"

#include <climits>

#include "framework/orvane/stream/iStream.h"

namespace cmap {

MapRecordReader::MapRecordReader(iStream& stream) : m_stream(stream) {
    m_reader.SetStream(&stream, false);
    m_ok = m_reader.Open();
}

bool MapRecordReader::GridFits(int64_t cellWidth, int64_t cellHeight, int64_t cols, int64_t rows) {
    return cellWidth > 0 && cellHeight > 0 && cellWidth <= INT_MAX && cellHeight <= INT_MAX && cols >= 0 && rows >= 0 &&
           cols <= INT_MAX && rows <= INT_MAX && cols * cellWidth <= INT_MAX && rows * cellHeight <= INT_MAX;
}

int64_t MapRecordReader::Remaining() const {
    return static_cast<int64_t>(m_stream.GetSize()) - m_stream.GetPosition();
}

bool MapRecordReader::Need(int64_t bytes) {
    if (m_ok && bytes >= 0 && bytes <= Remaining()) return true;
    m_ok = false;
    return false;
}

signed char MapRecordReader::Char() { return Need(1) ? m_reader.ReadChar() : 0; }

short MapRecordReader::Short() { return Need(2) ? m_reader.ReadShort() : 0; }

unsigned short MapRecordReader::UShort() { return Need(2) ? m_reader.ReadUShort() : 0; }

int MapRecordReader::Int() { return Need(4) ? m_reader.ReadInt() : 0; }

unsigned int MapRecordReader::UInt() { return Need(4) ? m_reader.ReadUInt() : 0; }

void MapRecordReader::Raw(void* out, int64_t n) {
    if (n > 0 && Need(n)) m_reader.ReadRawData(out, static_cast<unsigned long>(n));
}

void MapRecordReader::String(std::string& out) {
    out.clear();
    const unsigned short n = UShort();
    if (n == 0 || !Need(n)) return;
    out.resize(n);
    m_reader.ReadRawData(&out[0], n);
    if (out.size() > kMaxString) out.resize(kMaxString);
}

}  // namespace cmap
