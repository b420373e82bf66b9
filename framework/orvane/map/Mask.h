// The map's mask: one byte per 16-pixel logic cell; a sprite on a non-zero cell shows through the
// scenery in front of it.
#pragma once

#include <vector>

class MemoryStream;

namespace cmap {

class Mask {
public:
    // Replaces the mask from a packed grid stream (little-endian width, height, byte count, bytes)
    // positioned at its start. A grid whose byte count is not width x height, or whose bytes are not
    // all there, leaves the mask empty (one log line).
    void ReloadMask(MemoryStream& stream);
    bool IsValid(int x, int y) const;
    bool IsMask(int x, int y) const;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetByteCount() const { return static_cast<int>(m_bytes.size()); }

private:
    std::vector<unsigned char> m_bytes;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace cmap
