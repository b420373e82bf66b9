#include "framework/orvane/map/LogicFinder.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "framework/orvane/map/LogicBlock.h"
#include "framework/orvane/map/pathPoint.h"

namespace cmap {

namespace {

constexpr long long kStraightCost = 10000;
constexpr long long kDiagonalCost = 14142;
constexpr long long kTurnCost = 15000;

// Direction code of the step (dx, dy), indexed [dx + 1][dy + 1].
constexpr unsigned char kDirection[3][3] = {{8, 7, 6}, {1, 0, 5}, {2, 3, 4}};
// Step of each direction code, for walking back from a node to the one it was reached from.
constexpr int kStepX[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kStepY[9] = {0, -1, -1, 0, 1, 1, 1, 0, -1};

}  // namespace

LogicFinder::LogicFinder() { m_open.reserve(128); }

LogicFinder::~LogicFinder() {
  if (m_points) m_points->release();
}

void LogicFinder::ClearPathPoints() {
  m_route.clear();
  m_pointsCurrent = false;
}

engine::Array* LogicFinder::getPathPoints() {
  if (!m_points) {
    m_points = engine::Array::create();
    m_points->retain();
  }
  if (!m_pointsCurrent) {
    m_points->removeAllObjects();
    pathPoint* previous = nullptr;
    for (const Step& step : m_route) {
      pathPoint* p = pathPoint::create(step.x, step.y);
      p->direction = step.direction;
      p->link = previous;
      m_points->addObject(p);
      previous = p;
    }
    m_pointsCurrent = true;
  }
  return m_points;
}

void LogicFinder::releaseTables() {
  m_nodes.reset();
  m_component.reset();
  m_data = nullptr;
  m_dataToken.reset();
  m_width = m_height = 0;
  m_stamp = 0;
  m_open.clear();
  ClearPathPoints();
  m_haveRoute = false;
}

bool LogicFinder::ReLoad(LogicBlock const& block) {
  releaseTables();
  const unsigned char* data = block.GetBlockData();
  if (!data) return false;
  const size_t cells = static_cast<size_t>(block.GetSizeW()) * block.GetSizeH();
  m_nodes.reset(new (std::nothrow) Node[cells]());
  m_component.reset(new (std::nothrow) int[cells]);
  if (!m_nodes || !m_component) {
    engine::log("LogicFinder: no memory for a %d x %d grid", block.GetSizeW(), block.GetSizeH());
    releaseTables();
    return false;
  }
  m_width = block.GetSizeW();
  m_height = block.GetSizeH();
  m_data = data;
  m_dataToken = block.GetDataToken();
  labelComponents();
  return true;
}

bool LogicFinder::gridIsCurrent() {
  if (m_data && m_dataToken.expired()) {
    engine::log("LogicFinder: the grid changed or was freed since ReLoad; searches fail until the next ReLoad");
    releaseTables();
  }
  return m_data != nullptr;
}

// Diagonal steps are taken only when both side cells are free, so they never join cells that
// straight steps do not: 4-connected regions decide whether a search can succeed.
void LogicFinder::labelComponents() {
  const int w = m_width;
  const int h = m_height;
  int* label = m_component.get();
  std::fill(label, label + static_cast<size_t>(w) * h, -1);
  std::vector<int> stack;
  int next = 0;
  for (int start = 0; start < w * h; ++start) {
    if (m_data[start] != 0 || label[start] >= 0) continue;
    label[start] = next;
    stack.push_back(start);
    while (!stack.empty()) {
      const int c = stack.back();
      stack.pop_back();
      const int x = c % w;
      const int y = c / w;
      const int around[4] = {x > 0 ? c - 1 : -1, x + 1 < w ? c + 1 : -1, y > 0 ? c - w : -1, y + 1 < h ? c + w : -1};
      for (int n : around) {
        if (n < 0 || m_data[n] != 0 || label[n] >= 0) continue;
        label[n] = next;
        stack.push_back(n);
      }
    }
    ++next;
  }
}

// The final step onto the target skips the corner check, so the target is also reached from a
// diagonal neighbour in the start's region.
bool LogicFinder::reachable(IntPoint const& start, IntPoint const& end) const {
  const int w = m_width;
  const int region = m_component[start.y * w + start.x];
  if (m_data[end.y * w + end.x] != 0) return false;
  for (int y = std::max(end.y - 1, 0); y <= std::min(end.y + 1, m_height - 1); ++y) {
    for (int x = std::max(end.x - 1, 0); x <= std::min(end.x + 1, w - 1); ++x) {
      if (m_component[y * w + x] == region) return true;
    }
  }
  return false;
}

LogicFinder::Node& LogicFinder::touch(int index) {
  Node& n = m_nodes[index];
  if (n.stamp != m_stamp) n = Node{0, m_stamp, 0, 0};
  return n;
}

// Binary heap keyed on f. Ties are left in whatever order these exact sift rules give: routes
// depend on it, so neither rule may be relaxed to "less or equal".
void LogicFinder::push(int node, long long f) {
  size_t i = m_open.size();
  m_open.push_back(OpenItem{f, node});
  const OpenItem item = m_open[i];
  while (i > 0) {
    const size_t parent = (i - 1) / 2;
    if (!(item.f < m_open[parent].f)) break;
    m_open[i] = m_open[parent];
    i = parent;
  }
  m_open[i] = item;
}

LogicFinder::OpenItem LogicFinder::pop() {
  const OpenItem top = m_open.front();
  const OpenItem item = m_open.back();
  m_open.pop_back();
  const size_t n = m_open.size();
  if (n == 0) return top;
  size_t i = 0;
  for (;;) {
    size_t child = 2 * i + 1;
    if (child >= n) break;
    if (child + 1 < n && m_open[child + 1].f < m_open[child].f) ++child;
    if (!(m_open[child].f < item.f)) break;
    m_open[i] = m_open[child];
    i = child;
  }
  m_open[i] = item;
  return top;
}

bool LogicFinder::findPath(IntPoint const& start, IntPoint const& end) {
  m_expanded = 0;
  if (!gridIsCurrent()) return false;
  const int w = m_width;
  const int h = m_height;
  if (start.x < 0 || start.y < 0 || start.x >= w || start.y >= h) return false;
  if (end.x < 0 || end.y < 0 || end.x >= w || end.y >= h) return false;
  ClearPathPoints();
  m_haveRoute = false;
  m_target = end;
  const unsigned char* grid = m_data;
  if (grid[start.y * w + start.x] != 0) {
    m_target = start;
    return false;
  }
  if (start == end) return false;
  // An exhaustive search would end the same way, after expanding the start's whole region.
  if (!reachable(start, end)) return false;

  if (++m_stamp == 0) {
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) m_nodes[i].stamp = 0;
    m_stamp = 1;
  }
  m_open.clear();
  int cx = start.x;
  int cy = start.y;
  for (;;) {
    Node& current = touch(cy * w + cx);
    current.closed = 1;
    ++m_expanded;
    const long long g = current.g;
    const unsigned char cdir = current.direction;
    const int x1 = std::min(cx + 1, w - 1);
    const int y0 = std::max(cy - 1, 0);
    const int y1 = std::min(cy + 1, h - 1);
    for (int i = std::max(cx - 1, 0); i <= x1; ++i) {
      for (int k = y0; k <= y1; ++k) {
        const int index = k * w + i;
        if (grid[index] != 0) continue;
        Node& n = m_nodes[index];
        if (n.stamp == m_stamp && n.closed) continue;
        const unsigned char d = kDirection[i - cx + 1][k - cy + 1];
        if (i == end.x && k == end.y) {
          Node& t = touch(index);
          t.direction = d;
          buildRoute();
          return true;
        }
        const bool diagonal = i != cx && k != cy;
        long long cost = g + (diagonal ? kDiagonalCost : kStraightCost);
        if (d != cdir) cost += kTurnCost;
        if (diagonal && (grid[cy * w + i] != 0 || grid[k * w + cx] != 0)) continue;
        Node& relaxed = touch(index);
        if (relaxed.g != 0 && cost >= relaxed.g) continue;
        relaxed.g = cost;
        relaxed.direction = d;
        const long long heuristic = (static_cast<long long>(std::abs(i - end.x)) + std::abs(k - end.y)) * kStraightCost;
        push(index, cost + heuristic);
      }
    }
    int next = -1;
    while (!m_open.empty()) {
      const int candidate = pop().node;
      const Node& n = m_nodes[candidate];
      if (!(n.stamp == m_stamp && n.closed)) {
        next = candidate;
        break;
      }
    }
    if (next < 0) {
      m_target = end;
      return false;
    }
    cx = next % w;
    cy = next / w;
  }
}

// Walks back from the target; a node's parent is one step against its direction code. A point is
// kept wherever the direction changes, so the list holds the start, the corners and the target.
void LogicFinder::buildRoute() {
  const int w = m_width;
  int x = m_target.x;
  int y = m_target.y;
  int last = -1;
  for (;;) {
    const int d = m_nodes[y * w + x].direction;
    if (d != last) {
      m_route.push_back(Step{x, y, d - 1});
      last = d;
    }
    if (d == 0) break;
    x -= kStepX[d];
    y -= kStepY[d];
  }
  std::reverse(m_route.begin(), m_route.end());
  m_pointsCurrent = false;
  m_haveRoute = true;
}

bool LogicFinder::GetPoint(IntPoint* point) {
  if (!point || !m_haveRoute || !gridIsCurrent()) return false;
  const int w = m_width;
  int x = m_target.x;
  int y = m_target.y;
  for (;;) {
    const int d = m_nodes[y * w + x].direction;
    const int px = x - kStepX[d];
    const int py = y - kStepY[d];
    if (m_nodes[py * w + px].direction == 0) break;
    x = px;
    y = py;
  }
  *point = IntPoint(x, y);
  return true;
}

}  // namespace cmap
