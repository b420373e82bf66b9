/*
 * Tests a world point in two stages: each clipping ancestor must contain it, then the node's grown
 * box, measured in the parent's space.
 */
#include "engine/director/TouchArea.h"

#include "engine/scene/Node.h"

namespace engine {

bool isInsideTouchArea(const Node* node, const Point& world, const TouchAreaDelta& d, float s) {
  Node* parent = node ? node->getParent() : nullptr;
  if (!parent || !node->isVisible()) return false;
  // The topmost node is skipped, having no parent space to test in.
  for (Node* a = parent; a && a->getParent(); a = a->getParent()) {
    if (a->getContentSize().width > 0 && !a->boundingBox().containsPoint(a->getParent()->convertToNodeSpace(world))) {
      return false;
    }
  }
  const Point p = parent->convertToNodeSpace(world);
  const Rect box = node->boundingBox();
  const float mx = box.origin.x + box.size.width / 2, my = box.origin.y + box.size.height / 2;
  // Deltas are scaled too: width 100, left 10 and s 2 put the edge 120 from the centre.
  const float left = mx - (box.size.width / 2 + d.left) * s, right = mx + (box.size.width / 2 + d.right) * s;
  const float bottom = my - (box.size.height / 2 + d.bottom) * s, top = my + (box.size.height / 2 + d.top) * s;
  return Rect(left, bottom, right - left, top - bottom).containsPoint(p);
}

}  // namespace engine
