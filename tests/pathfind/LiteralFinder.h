// A line-by-line transcription of the path finder's algorithm, kept deliberately naive (full node
// clear per search, 32-bit costs, parent pointers, no early answers), so the fast finder can be
// checked against it route for route.
#pragma once

#include <vector>

#include "framework/orvane/map/LogicFinder.h"

namespace pathtest {

class LiteralFinder {
 public:
  // bytes: row-major, width x height, 0 free.
  LiteralFinder(const unsigned char* bytes, int width, int height);
  ~LiteralFinder();
  LiteralFinder(const LiteralFinder&) = delete;
  LiteralFinder& operator=(const LiteralFinder&) = delete;

  bool findPath(int sx, int sy, int ex, int ey);
  const std::vector<cmap::LogicFinder::Step>& result() const { return m_result; }
  int expanded() const { return m_expanded; }

 private:
  struct Node {
    int x, y;
    unsigned char closed;
    int g;
    int h;
    Node* parent;
    int direction;
  };
  struct Item {
    int x, y, f;
  };

  void push(Item item);
  Item pop();
  void relax(Node* c, int nx, int ny, int d, bool diagonal);
  bool blocked(int x, int y) const { return m_data[y * m_width + x] != 0; }
  void build(Node* target);

  const unsigned char* m_data;
  int m_width, m_height;
  Node** m_columns;
  Node* m_nodes;
  Item* m_heap;
  int m_heapSize = 0;
  int m_heapRoom = 128;
  int m_tx = 0, m_ty = 0;
  int m_expanded = 0;
  std::vector<cmap::LogicFinder::Step> m_result;
};

}  // namespace pathtest
