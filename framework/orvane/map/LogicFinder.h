// A* over the eight neighbours of each walkability cell with a turn penalty; the route comes back as
// the start, every cell where the direction changes and the target. Leans on LogicBlock's bytes.
#pragma once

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
  struct Node {
    long long g;
    unsigned int stamp;  // a node whose stamp is not the current search's counts as all zero
    unsigned char direction;
    unsigned char closed;
  };
  struct OpenItem {
    long long f;
    int node;
  };

  void releaseTables();
  bool gridIsCurrent();
  Node& touch(int index);
  bool reachable(IntPoint const& start, IntPoint const& end) const;
  void labelComponents();
  void push(int node, long long f);
  OpenItem pop();
  void buildRoute();

  const unsigned char* m_data = nullptr;  // the grid's bytes, not owned
  std::weak_ptr<const void> m_dataToken;
  int m_width = 0;
  int m_height = 0;
  std::unique_ptr<Node[]> m_nodes;         // row-major like the grid's bytes: node (x, y) at y * width + x
  std::unique_ptr<int[]> m_component;      // row-major 4-connected region of each free cell, -1 blocked
  unsigned int m_stamp = 0;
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
