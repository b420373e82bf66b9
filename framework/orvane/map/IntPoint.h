// Integer cell or pixel position of the map code: x (column) then y (row), y growing downwards.
#pragma once

namespace cmap {

struct IntPoint {
  int x = 0;
  int y = 0;

  IntPoint() = default;
  IntPoint(int px, int py) : x(px), y(py) {}

  bool operator==(const IntPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const IntPoint& o) const { return !(*this == o); }
};

}  // namespace cmap
