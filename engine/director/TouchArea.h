// The touch test that controls share: inside the node's bounding box grown by four deltas and
// scaled about its centre, and inside every ancestor that has a width (those clip what shows;
// ancestors without a width are plain groups and do not).
#pragma once

#include "engine/math/Geometry.h"

namespace engine {

class Node;

struct TouchAreaDelta {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// False for a node without a parent or that is hidden.
bool isInsideTouchArea(const Node* node, const Point& worldPoint, const TouchAreaDelta& delta, float scale);

}  // namespace engine
