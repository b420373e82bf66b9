/*
 * Turns a pixel span into the cells it touches, cutting off the part before pixel 0.
 */
#include "framework/orvane/map/CellGroup.h"

#include <cstdint>

namespace cmap {

bool GetViewInfo(int cellSize, int begin, int length, int& first, int& count) {
    if (cellSize <= 0) return false;
    int64_t b = begin;
    int64_t len = length;
    if (b < 0) {
        len += b;
        b = 0;
    }
    if (len <= 0) return false;
    first = static_cast<int>(b / cellSize);
    // With cells of 256, begin 200, length 100: span 300, count 2.
    const int64_t span = len + b % cellSize;
    count = static_cast<int>(span / cellSize + (span % cellSize != 0 ? 1 : 0));
    return true;
}

}  // namespace cmap
