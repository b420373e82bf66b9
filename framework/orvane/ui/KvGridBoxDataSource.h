// Where a native grid box data source answers from: the node of a cell, with one reference that
// passes to the grid (null: the cell stays empty).
#pragma once

#include "engine/math/Geometry.h"

namespace engine {
class Node;
}

class KvGridBox;

class KvGridBoxDataSource {
 public:
  virtual ~KvGridBoxDataSource() = default;
  virtual engine::Node* cellFromGrid(KvGridBox* grid, int index, const engine::Size& cellSize) = 0;
};
