// A* over the eight neighbours of each walkability cell with a turn penalty; the route comes back as
// the start, every cell where the direction changes and the target. Leans on LogicBlock's bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/orvane/map/IntPoint.h"

namespace engine {
class Array;
}

namespace cmap {

class LogicBlock;

class LogicFinder {
 public:
  // One point of the result before it becomes a pathPoint: a cell and the direction (0..7, -1 at the
  // start) of the step arriving there.
  struct Step {
    int x;
    int y;
    int direction;
    bool operator==(const Step& o) const { return x == o.x && y == o.y && direction == o.direction; }
  };

  LogicFinder();
  virtual ~LogicFinder();
  LogicFinder(const LogicFinder&) = delete;
  LogicFinder& operator=(const LogicFinder&) = delete;

  // Takes the grid's size and bytes; true when the grid has data. Later changes to the grid make
  // searches fail until the next ReLoad.
  virtual bool ReLoad(LogicBlock const& block);
  bool findPath(IntPoint const& start, IntPoint const& end);
  // The last successful route as pathPoint objects (cells), start first, each linked to the one
  // before it; emptied by every search.
  engine::Array* getPathPoints();
  // The same route as plain steps.
  const std::vector<Step>& GetRoute() const { return m_route; }
  void ClearPathPoints();
  // Writes the first cell stepped into from the start on the last successful route.
  virtual bool GetPoint(IntPoint* point);

  // Nodes expanded by the last search (for measurements).
  unsigned long long GetExpandedCount() const { return m_expanded; }
  // Expires when the finder is destroyed.
  std::weak_ptr<const void> GetLifeToken() const { return m_lifeToken; }

 private:
  // 8 bytes, row-major like the grid's bytes: the search stamp, the direction code of the step that
  // reached the node and its cost g. A node whose stamp is not the current search's counts as all
  // zero; base marks it touched by this search, base + 1 closed. g is the cost of a route of fewer
  // steps than the grid has cells (at most INT_MAX), each at most 29,142, so it fits 46 bits.
  struct Node {
    static constexpr int kStampShift = 50;
    static constexpr int kDirectionShift = 46;
    static constexpr unsigned int kLastStamp = (1u << (64 - kStampShift)) - 1;
    static constexpr uint64_t kCostMask = (uint64_t{1} << kDirectionShift) - 1;

    static Node Make(long long g, unsigned int direction, unsigned int stamp) {
      return Node{uint64_t{stamp} << kStampShift | uint64_t{direction} << kDirectionShift | static_cast<uint64_t>(g)};
    }
    unsigned int Stamp() const { return static_cast<unsigned int>(bits >> kStampShift); }
    unsigned int Direction() const { return static_cast<unsigned int>(bits >> kDirectionShift) & 15; }
    long long G() const { return static_cast<long long>(bits & kCostMask); }

    uint64_t bits;
  };
  struct OpenItem {
    long long f;
    int node;
  };
  struct Free {
    void operator()(void* p) const;
  };

  void releaseTables();
  bool gridIsCurrent();
  bool nodesReady();
  bool reachable(IntPoint const& start, IntPoint const& end) const;
  void labelComponents();
  int region(int cell) const { return m_root[m_component[cell]]; }
  void push(int node, long long f);
  OpenItem pop();
  void buildRoute();

  const unsigned char* m_data = nullptr;  // the grid's bytes, not owned
  std::weak_ptr<const void> m_dataToken;
  int m_width = 0;
  int m_height = 0;
  // Zero pages from calloc on the first search: a search touches only the nodes it reaches.
  std::unique_ptr<Node[], Free> m_nodes;
  std::unique_ptr<int[]> m_component;  // row-major provisional region of each free cell, 0 blocked
  size_t m_componentCapacity = 0;
  std::vector<int> m_root;             // region of each provisional label (0: blocked)
  unsigned int m_base = 0;             // stamps of the current search: base touched, base + 1 closed
  std::vector<OpenItem> m_open;
  std::vector<Step> m_route;
  engine::Array* m_points = nullptr;  // built from m_route when scripts ask; retained
  bool m_pointsCurrent = false;
  IntPoint m_target;
  bool m_haveRoute = false;
  unsigned long long m_expanded = 0;
  std::shared_ptr<const int> m_lifeToken = std::make_shared<const int>(0);
};

}  // namespace cmap
