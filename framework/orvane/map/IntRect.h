// Integer rectangle of the map code; all four bounds are inclusive.
#pragma once

namespace cmap {

struct IntRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  IntRect() = default;
  IntRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

  bool operator==(const IntRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const IntRect& o) const { return !(*this == o); }
};

}  // namespace cmap
