#include "framework/orvane/map/LogicFinder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "framework/orvane/map/LogicBlock.h"
#include "framework/orvane/map/pathPoint.h"

namespace cmap {

namespace {

constexpr long long kStraightCost = 10000;
constexpr long long kDiagonalCost = 14142;
constexpr long long kTurnCost = 15000;

// Step of each direction code, for walking back from a node to the one it was reached from.
constexpr int kStepX[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kStepY[9] = {0, -1, -1, 0, 1, 1, 1, 0, -1};

long long distance(int a, int b) { return a > b ? a - b : b - a; }

template <int v>
using I = std::integral_constant<int, v>;

// The end of the run of zero bytes from `from`, at most `end`; eight bytes a step while they are all zero.
int freeRunEnd(const unsigned char* cells, int from, int end) {
  for (; from + 8 <= end; from += 8) {
    uint64_t word;
    std::memcpy(&word, cells + from, 8);
    if (word != 0) break;
  }
  while (from < end && cells[from] == 0) ++from;
  return from;
}

// The end of the stretch of labels equal to labels[from], at most `end`; four labels a step.
int sameLabelEnd(const int* labels, int from, int end) {
  const uint64_t pair = static_cast<uint32_t>(labels[from]) * uint64_t{0x100000001};
  int i = from + 1;
  for (; i + 4 <= end; i += 4) {
    uint64_t a, b;
    std::memcpy(&a, labels + i, 8);
    std::memcpy(&b, labels + i + 2, 8);
    if (((a ^ pair) | (b ^ pair)) != 0) break;
  }
  while (i < end && labels[i] == labels[from]) ++i;
  return i;
}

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

void LogicFinder::Free::operator()(void* p) const { std::free(p); }

void LogicFinder::releaseTables() {
  m_nodes.reset();
  m_root.clear();
  m_data = nullptr;
  m_dataToken.reset();
  m_width = m_height = 0;
  m_base = 0;
  m_open.clear();
  ClearPathPoints();
  m_haveRoute = false;
}

bool LogicFinder::ReLoad(LogicBlock const& block) {
  releaseTables();
  const unsigned char* data = block.GetBlockData();
  if (!data) return false;
  const size_t cells = static_cast<size_t>(block.GetSizeW()) * block.GetSizeH();
  // The labels' buffer outlives a reload that fits in it, as the grid's own buffer does.
  if (cells > m_componentCapacity) {
    m_component.reset();
    m_componentCapacity = 0;
    m_component.reset(new (std::nothrow) int[cells]);
    if (m_component) m_componentCapacity = cells;
  }
  if (!m_component) {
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

bool LogicFinder::nodesReady() {
  if (m_nodes) return true;
  const size_t cells = static_cast<size_t>(m_width) * m_height;
  m_nodes.reset(static_cast<Node*>(std::calloc(cells, sizeof(Node))));
  if (!m_nodes) engine::log("LogicFinder: no memory for the nodes of a %d x %d grid", m_width, m_height);
  return m_nodes != nullptr;
}

// Diagonal steps are taken only when both side cells are free, so they never join cells that
// straight steps do not: 4-connected regions decide whether a search can succeed. One pass in
// row order labels each run of free cells as a whole: with the first label above it, joined to
// every other label above it, or with a new label; joined labels point at the smallest of them.
void LogicFinder::labelComponents() {
  const int w = m_width;
  const int h = m_height;
  std::vector<int>& root = m_root;
  root.assign(1, 0);
  auto find = [&root](int x) {
    while (root[x] != x) {
      root[x] = root[root[x]];
      x = root[x];
    }
    return x;
  };
  for (int y = 0; y < h; ++y) {
    const unsigned char* cells = m_data + static_cast<size_t>(y) * w;
    int* label = m_component.get() + static_cast<size_t>(y) * w;
    const int* above = y > 0 ? label - w : nullptr;
    int x = 0;
    while (x < w) {
      if (cells[x] != 0) {
        label[x++] = 0;
        continue;
      }
      const int end = freeRunEnd(cells, x + 1, w);
      int run = 0;
      // Each stretch of one label above the run counts once.
      for (int i = x; above && i < end; i = sameLabelEnd(above, i, end)) {
        if (above[i] == 0) continue;
        if (run == 0) {
          run = above[i];
          continue;
        }
        const int a = find(run);
        const int b = find(above[i]);
        if (a < b) root[b] = a;
        else if (b < a) root[a] = b;
      }
      if (run == 0) {
        run = static_cast<int>(root.size());
        root.push_back(run);
      }
      std::fill(label + x, label + end, run);
      x = end;
    }
  }
  // Every label points at a smaller one or itself, so one pass upwards leaves each at its root.
  for (size_t i = 1; i < root.size(); ++i) root[i] = root[root[i]];
}

// The final step onto the target skips the corner check, so the target is also reached from a
// diagonal neighbour in the start's region.
bool LogicFinder::reachable(IntPoint const& start, IntPoint const& end) const {
  const int w = m_width;
  const int target = region(start.y * w + start.x);
  if (m_data[end.y * w + end.x] != 0) return false;
  for (int y = std::max(end.y - 1, 0); y <= std::min(end.y + 1, m_height - 1); ++y) {
    for (int x = std::max(end.x - 1, 0); x <= std::min(end.x + 1, w - 1); ++x) {
      if (region(y * w + x) == target) return true;
    }
  }
  return false;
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

// The hole left at the top goes down the smaller child (the left one on ties) to a leaf, then the
// last item climbs back while its parent is not below it. That leaves every item where the usual
// sift-down (stop at the first child not below the item) leaves it, with one comparison less per level.
LogicFinder::OpenItem LogicFinder::pop() {
  OpenItem* heap = m_open.data();
  const OpenItem top = heap[0];
  const OpenItem item = m_open.back();
  m_open.pop_back();
  const size_t n = m_open.size();
  if (n == 0) return top;
  size_t i = 0;
  for (size_t child = 1; child < n; child = 2 * i + 1) {
    if (child + 1 < n && heap[child + 1].f < heap[child].f) ++child;
    heap[i] = heap[child];
    i = child;
  }
  while (i > 0) {
    const size_t parent = (i - 1) / 2;
    if (heap[parent].f < item.f) break;
    heap[i] = heap[parent];
    i = parent;
  }
  heap[i] = item;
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

  if (!nodesReady()) return false;
  if (m_base + 3 > Node::kLastStamp) {
    // Every node back to stamp 0, untouched: once per eight thousand searches.
    std::memset(static_cast<void*>(m_nodes.get()), 0, static_cast<size_t>(w) * h * sizeof(Node));
    m_base = 0;
  }
  m_base += 2;
  const unsigned int touched = m_base;
  const unsigned int closed = m_base + 1;
  Node* const nodes = m_nodes.get();
  const int target = end.y * w + end.x;
  m_open.clear();
  int cx = start.x;
  int cy = start.y;
  int c = start.y * w + start.x;
  nodes[c] = Node::Make(0, 0, touched);
  for (;;) {
    Node& current = nodes[c];
    const long long g = current.G();
    const unsigned int cdir = current.Direction();
    current = Node::Make(g, cdir, closed);
    ++m_expanded;
    // The border ring is usually blocked, so searches seldom expand a cell on it; only such a cell
    // has its steps checked against the grid's bounds.
    const bool border = cx == 0 || cy == 0 || cx == w - 1 || cy == h - 1;
    // One step to (cx + dx, cy + dy) leaving direction code dir; true when it reaches the target.
    auto step = [&](auto dxConst, auto dyConst, auto dirConst) {
      constexpr int dx = decltype(dxConst)::value;
      constexpr int dy = decltype(dyConst)::value;
      constexpr unsigned int dir = decltype(dirConst)::value;
      constexpr bool diagonal = dx != 0 && dy != 0;
      if (border && (cx + dx < 0 || cx + dx >= w || cy + dy < 0 || cy + dy >= h)) return false;
      const int index = c + dy * w + dx;
      if (grid[index] != 0) return false;
      Node& next = nodes[index];
      const unsigned int stamp = next.Stamp();
      if (stamp == closed) return false;
      const long long known = stamp == touched ? next.G() : 0;
      if (index == target) {
        next = Node::Make(known, dir, touched);
        return true;
      }
      if (diagonal && (grid[c + dx] | grid[c + dy * w]) != 0) return false;
      const long long cost = g + (diagonal ? kDiagonalCost : kStraightCost) + (dir != cdir ? kTurnCost : 0);
      if (known != 0 && cost >= known) return false;
      next = Node::Make(cost, dir, touched);
      push(index, cost + (distance(cx + dx, end.x) + distance(cy + dy, end.y)) * kStraightCost);
      return false;
    };
    // x outer, y inner, each with the direction code it leaves: routes depend on this order.
    if (step(I<-1>(), I<-1>(), I<8>()) || step(I<-1>(), I<0>(), I<7>()) || step(I<-1>(), I<1>(), I<6>()) ||
        step(I<0>(), I<-1>(), I<1>()) || step(I<0>(), I<1>(), I<5>()) || step(I<1>(), I<-1>(), I<2>()) ||
        step(I<1>(), I<0>(), I<3>()) || step(I<1>(), I<1>(), I<4>())) {
      buildRoute();
      return true;
    }
    c = -1;
    while (!m_open.empty()) {
      const int candidate = pop().node;
      if (nodes[candidate].Stamp() != closed) {
        c = candidate;
        break;
      }
    }
    if (c < 0) {
      m_target = end;
      return false;
    }
    cx = c % w;
    cy = c / w;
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
    const int d = static_cast<int>(m_nodes[y * w + x].Direction());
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
    const int d = static_cast<int>(m_nodes[y * w + x].Direction());
    const int px = x - kStepX[d];
    const int py = y - kStepY[d];
    if (m_nodes[py * w + px].Direction() == 0) break;
    x = px;
    y = py;
  }
  *point = IntPoint(x, y);
  return true;
}

}  // namespace cmap
