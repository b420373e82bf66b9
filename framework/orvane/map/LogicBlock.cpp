/*
 * Stores the grid and answers cell and line queries on it. The line queries check both ends, then
 * share one integer line walk that differs only in its direction and in the test put to each cell.
 * Both methods that write cells renew the data token first, which is how a LogicFinder learns that
 * its tables are stale.
 */
#include "framework/orvane/map/LogicBlock.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/base/Log.h"

namespace cmap {

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// Steps along the line from s to e one cell of the major axis at a time and reports the first
// looked-at cell for which isFind holds. The start cell and the end column (or row) are never
// looked at; when the walk ends without a find, p holds the last position reached.
template <typename Find>
bool walkLine(IntPoint const& s, IntPoint const& e, IntPoint& p, Find isFind) {
  const int dx = e.x - s.x;
  const int dy = e.y - s.y;
  const int stepX = sign(dx);
  const int stepY = sign(dy);
  const int ax = 2 * std::abs(dx);
  const int ay = 2 * std::abs(dy);
  p = s;
  if (ax >= ay) {
    int x = s.x + stepX;
    p.x = x;
    if (x == e.x) return false;
    // err holds the line's offset from the current row, doubled to stay in integers; above 0 the
    // walk changes row. From (0,0) to (4,2) it starts at 2 - 4 = -2 and the cells looked at are
    // (1,0), (1,1), (2,1), (3,1), (3,2).
    int err = ay / 2 - ax / 2;
    for (;;) {
      // At err 0 the line passes exactly through a corner, so this side cell is skipped: (0,0) to
      // (3,3) looks at (1,1) and (2,2) only.
      if (err != 0 && isFind(x, p.y)) return true;
      err += ay;
      if (err > 0) {
        p.y += stepY;
        if (isFind(x, p.y)) return true;
        err -= ax;
      }
      x += stepX;
      p.x = x;
      if (x == e.x) return false;
    }
  }
  int y = s.y + stepY;
  p.y = y;
  if (y == e.y) return false;
  int err = ax / 2 - ay / 2;
  for (;;) {
    if (err != 0 && isFind(p.x, y)) return true;
    err += ax;
    if (err > 0) {
      p.x += stepX;
      if (isFind(p.x, y)) return true;
      err -= ay;
    }
    y += stepY;
    p.y = y;
    if (y == e.y) return false;
  }
}

}  // namespace

LogicBlock::~LogicBlock() = default;

int LogicBlock::GetSizeW() const { return m_width; }

int LogicBlock::GetSizeH() const { return m_height; }

// The size is tested too, because an emptied grid can still hold its old buffer for reuse.
const unsigned char* LogicBlock::GetBlockData() const { return m_width > 0 && m_height > 0 ? m_data.get() : nullptr; }

bool LogicBlock::IsValid(int x, int y) const { return x >= 0 && x < m_width && y >= 0 && y < m_height; }

bool LogicBlock::IsBlock(int x, int y) const {
  if (!m_data || !IsValid(x, y)) return true;
  return m_data[static_cast<size_t>(y) * m_width + x] != 0;
}

bool LogicBlock::IsValid(IntPoint const& p) const { return IsValid(p.x, p.y); }

bool LogicBlock::IsBlock(IntPoint const& p) const { return IsBlock(p.x, p.y); }

bool LogicBlock::HaveBlock(IntPoint const& from, IntPoint const& to) const {
  IntPoint scratch;
  return FirstBlock(from, to, scratch);
}

bool LogicBlock::FirstBlock(IntPoint const& from, IntPoint const& to, IntPoint& out) const {
  // A refusal here leaves out untouched, while a walk that finds nothing also returns false but
  // has written its last position.
  if (!GetBlockData() || !IsValid(from) || !IsValid(to)) return false;
  return walkLine(from, to, out, [this](int x, int y) { return IsBlock(x, y); });
}

bool LogicBlock::LastNotBlock(IntPoint const& from, IntPoint const& to, IntPoint& out) const {
  if (!GetBlockData() || !IsValid(from) || !IsValid(to)) return false;
  return walkLine(to, from, out, [this](int x, int y) { return !IsBlock(x, y); });
}

void LogicBlock::InitAreaLimit() {
  if (!GetBlockData()) return;
  m_dataToken = std::make_shared<const int>(0);
  unsigned char* d = m_data.get();
  const size_t w = static_cast<size_t>(m_width);
  std::memset(d, 1, w);
  std::memset(d + (m_height - 1) * w, 1, w);
  for (int y = 0; y < m_height; ++y) {
    d[y * w] = 1;
    d[y * w + w - 1] = 1;
  }
}

bool LogicBlock::SetBlockData(int width, int height, const unsigned char* bytes, int count) {
  // Dividing tests the product before it can overflow: 50000 x 50000 is refused because INT_MAX /
  // 50000 is 42949.
  const bool sizeOk = width >= 0 && height >= 0 && (height == 0 || width <= INT_MAX / height);
  const int cells = sizeOk ? width * height : 0;
  // Renewed ahead of every exit, since even a failed call may free the buffer that holders point
  // into.
  m_dataToken = std::make_shared<const int>(0);
  if (cells > m_capacity) {
    m_data.reset(new (std::nothrow) unsigned char[cells]);
    m_capacity = m_data ? cells : 0;
  }
  if (!sizeOk || (cells > 0 && !m_data)) {
    engine::log("LogicBlock: cannot hold a %d x %d grid", width, height);
    m_width = m_height = 0;
    return false;
  }
  m_width = width;
  m_height = height;
  if (cells == 0) return true;
  // Null bytes or a negative count store nothing, leaving the whole grid blocked; 60 bytes for a
  // 10 x 10 grid fill 60 cells and block the other 40.
  const int stored = bytes ? std::max(0, std::min(count, cells)) : 0;
  if (stored > 0) std::memcpy(m_data.get(), bytes, stored);
  std::memset(m_data.get() + stored, 1, cells - stored);
  return true;
}

}  // namespace cmap
