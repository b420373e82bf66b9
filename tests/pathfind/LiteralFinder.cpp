/*
 * Searches a grid at a price for distance and for turns, and boils the route down to its corners.
 * findPath expands one cell at a time, passes open neighbours to relax, and takes the next cell
 * from the heap that push and pop keep ordered by f. It stops as soon as an expanded cell touches
 * the target, so the route need not be the cheapest. Nodes and heap are reused, so a search starts
 * by clearing them.
 */
#include "tests/pathfind/LiteralFinder.h"

#include <cstdlib>
#include <cstring>

namespace pathtest {

namespace {
// Indexed by dx + 1, then dy + 1: a step right is kDir[2][1], which is 3. No step gives 0, which
// marks the start.
const int kDir[3][3] = {{8, 7, 6}, {1, 0, 5}, {2, 3, 4}};
}

LiteralFinder::LiteralFinder(const unsigned char* bytes, int width, int height)
    : m_data(bytes), m_width(width), m_height(height) {
  m_columns = new Node*[width];
  m_nodes = new Node[static_cast<size_t>(width) * height];
  for (int x = 0; x < width; ++x) m_columns[x] = m_nodes + x * height;
  m_heap = new Item[m_heapRoom];
}

LiteralFinder::~LiteralFinder() {
  delete[] m_columns;
  delete[] m_nodes;
  delete[] m_heap;
}

void LiteralFinder::push(Item item) {
  if (m_heapSize == m_heapRoom) {
    Item* bigger = new Item[m_heapRoom * 2];
    std::memcpy(bigger, m_heap, sizeof(Item) * m_heapRoom);
    delete[] m_heap;
    m_heap = bigger;
    m_heapRoom *= 2;
  }
  int i = m_heapSize++;
  m_heap[i] = item;
  while (i > 0) {
    int p = (i - 1) / 2;
    if (m_heap[i].f < m_heap[p].f) {
      Item t = m_heap[i];
      m_heap[i] = m_heap[p];
      m_heap[p] = t;
      i = p;
    } else {
      break;
    }
  }
}

LiteralFinder::Item LiteralFinder::pop() {
  Item top = m_heap[0];
  m_heap[0] = m_heap[--m_heapSize];
  int i = 0;
  for (;;) {
    int l = 2 * i + 1;
    int r = l + 1;
    if (l >= m_heapSize) break;
    int c = l;
    if (r < m_heapSize && m_heap[r].f < m_heap[l].f) c = r;
    if (m_heap[c].f < m_heap[i].f) {
      Item t = m_heap[i];
      m_heap[i] = m_heap[c];
      m_heap[c] = t;
      i = c;
    } else {
      break;
    }
  }
  return top;
}

void LiteralFinder::relax(Node* c, int nx, int ny, int d, bool diagonal) {
  Node* n = &m_columns[nx][ny];
  int cost = c->g + (diagonal ? 14142 : 10000);
  // The start has direction 0, so the first step pays this too.
  if (d != c->direction) cost += 15000;
  // The target never gets here, so a diagonal onto it may pass between two walls.
  if (diagonal && (blocked(nx, c->y) || blocked(c->x, ny))) return;
  // A step costs at least 10000, so a g of 0 means not reached yet.
  if (n->g != 0 && cost >= n->g) return;
  n->parent = c;
  n->g = cost;
  n->direction = d;
  if (n->h == 0) n->h = (std::abs(nx - m_tx) + std::abs(ny - m_ty)) * 10000;
  // An older, dearer entry for the cell stays in the heap; findPath drops it once the cell is
  // closed.
  push(Item{nx, ny, cost + n->h});
}

void LiteralFinder::build(Node* target) {
  int last = -1;
  std::vector<cmap::LogicFinder::Step> reversed;
  for (Node* n = target; n; n = n->parent) {
    // Going back from the target, only the last cell of each straight run is kept.
    if (n->direction == last) continue;
    reversed.push_back({n->x, n->y, n->direction - 1});
    last = n->direction;
  }
  m_result.assign(reversed.rbegin(), reversed.rend());
}

bool LiteralFinder::findPath(int sx, int sy, int ex, int ey) {
  m_expanded = 0;
  // Out-of-range cells leave the previous result standing; the failures below empty it.
  if (sx < 0 || sy < 0 || ex < 0 || ey < 0 || sx >= m_width || ex >= m_width || sy >= m_height || ey >= m_height)
    return false;
  m_result.clear();
  m_tx = ex;
  m_ty = ey;
  if (blocked(sx, sy)) {
    m_tx = sx;
    m_ty = sy;
    return false;
  }
  if (sx == ex && sy == ey) return false;
  std::memset(static_cast<void*>(m_nodes), 0, sizeof(Node) * m_width * m_height);
  m_heapSize = 0;
  int cx = sx, cy = sy;
  for (;;) {
    Node* c = &m_columns[cx][cy];
    c->closed = 1;
    c->x = cx;
    c->y = cy;
    ++m_expanded;
    for (int i = cx - 1 < 0 ? 0 : cx - 1; i <= (cx + 1 > m_width - 1 ? m_width - 1 : cx + 1); ++i) {
      for (int k = cy - 1 < 0 ? 0 : cy - 1; k <= (cy + 1 > m_height - 1 ? m_height - 1 : cy + 1); ++k) {
        Node* n = &m_columns[i][k];
        if (n->closed || blocked(i, k)) continue;
        int d = kDir[i - cx + 1][k - cy + 1];
        if (i == m_tx && k == m_ty) {
          n->parent = c;
          n->x = i;
          n->y = k;
          n->direction = d;
          build(n);
          return true;
        }
        relax(c, i, k, d, std::abs(i - cx) + std::abs(k - cy) == 2);
      }
    }
    for (;;) {
      if (m_heapSize == 0) {
        m_tx = ex;
        m_ty = ey;
        return false;
      }
      Item it = pop();
      if (!m_columns[it.x][it.y].closed) {
        cx = it.x;
        cy = it.y;
        break;
      }
    }
  }
}

}  // namespace pathtest
