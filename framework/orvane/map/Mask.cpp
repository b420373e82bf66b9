/*
 * Loads a grid of mask bytes and answers lookups by cell. ReloadMask sets the sizes last, once the
 * grid is accepted, so after a refused grid they are 0 and each lookup gives false.
 */
#include "framework/orvane/map/Mask.h"

#include <cstdint>

#include "engine/base/Log.h"
#include "framework/orvane/stream/BinaryReader.h"
#include "framework/orvane/stream/MemoryStream.h"

namespace cmap {

void Mask::ReloadMask(MemoryStream& stream) {
    BinaryReader reader;
    reader.SetStream(&stream, false);
    // A stream that does not open or is at its end keeps the old mask; a failure further down
    // leaves it empty.
    if (!reader.Open() || stream.Eof()) return;
    std::vector<unsigned char>().swap(m_bytes);
    m_width = 0;
    m_height = 0;
    const int64_t remaining = static_cast<int64_t>(stream.GetSize()) - stream.GetPosition();
    if (remaining < 12) {
        engine::log("Mask::ReloadMask: grid head cut short (%lld bytes)", static_cast<long long>(remaining));
        return;
    }
    const int width = reader.ReadInt();
    const int height = reader.ReadInt();
    const int count = reader.ReadInt();
    // The product is taken in 64 bits: 100x50 needs a count of 5000 and that many bytes after the
    // 12-byte head.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height != count || count > remaining - 12) {
        engine::log("Mask::ReloadMask: bad grid %dx%d with %d bytes of %lld", width, height, count,
                    static_cast<long long>(remaining - 12));
        return;
    }
    m_bytes.resize(static_cast<size_t>(count));
    reader.ReadRawData(m_bytes.data(), m_bytes.size());
    m_width = width;
    m_height = height;
}

bool Mask::IsValid(int x, int y) const { return x >= 0 && x < m_width && y >= 0 && y < m_height; }

bool Mask::IsMask(int x, int y) const {
    // Row-major: with a width of 100, cell (3, 2) is byte 203.
    return !m_bytes.empty() && IsValid(x, y) && m_bytes[static_cast<size_t>(y) * m_width + x] != 0;
}

}  // namespace cmap
