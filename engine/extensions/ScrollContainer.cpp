/*
 * Stateless helpers that work on the view and container passed in and keep nothing between calls;
 * the rectangle and visibility tests only read, while adopting and pausing change the nodes.
 */
#include "engine/extensions/ScrollContainer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Array.h"
#include "engine/scene/Node.h"

namespace engine {
namespace scroll {

namespace {

template <class Fn>
void eachChild(Node* node, Fn fn) {
  if (Array* children = node->getChildren()) {
    for (Object* o : children->data()) fn(static_cast<Node*>(o));
  }
}

}  // namespace

Node* adoptContainer(Node* view, Node* container) {
  if (container) container->retain();  // it may be one of the children removed below
  view->removeAllChildrenWithCleanup(true);
  if (!container) return nullptr;
  container->ignoreAnchorPointForPosition(false);
  container->setAnchorPoint(Point(0, 0));
  // ScrollView still points at its old container here, so its own addChild would put the new one
  // inside that removed node.
  view->Node::addChild(container, container->getZOrder(), container->getTag());
  container->release();
  return container;
}

Rect rectInWorld(const Node* view, const Size& viewSize) {
  const Point a = view->convertToWorldSpace(Point(0, 0));
  const Point b = view->convertToWorldSpace(Point(viewSize.width, viewSize.height));
  // Min and abs keep the size positive when the view is mirrored.
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

bool showsInView(const Point& offset, float zoom, const Size& viewSize, const Node* node) {
  if (!node) return false;
  // The view in the container's own space, so zoom must not be zero: offset -100, zoom 2 and width
  // 200 give x from 50 to 150.
  const Rect view(-offset.x / zoom, -offset.y / zoom, viewSize.width / zoom, viewSize.height / zoom);
  return view.intersectsRect(node->boundingBox());
}

void pauseContainer(Node* container) {
  if (!container) return;
  container->pauseSchedulerAndActions();
  // Only direct children are reached.
  eachChild(container, [](Node* child) { child->pauseSchedulerAndActions(); });
}

void resumeContainer(Node* container) {
  if (!container) return;
  eachChild(container, [](Node* child) { child->resumeSchedulerAndActions(); });
  container->resumeSchedulerAndActions();
}

}  // namespace scroll
}  // namespace engine
