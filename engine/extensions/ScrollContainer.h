// The node side that every scroll view (the engine's and the framework's) shares around its
// container: taking a new container, the view's rectangle on screen, what of the container shows,
// and pausing the container with its children. The motion itself is in ScrollMath.h.
#pragma once

#include "engine/math/Geometry.h"

namespace engine {

class Node;

namespace scroll {

// Removes every child of the view and makes container (anchored at its lower-left corner) the only
// one, added past any override of addChild; null leaves the view empty. Answers the container.
Node* adoptContainer(Node* view, Node* container);
// The rectangle of viewSize at the view's origin, in world space.
Rect rectInWorld(const Node* view, const Size& viewSize);
// Whether the node, a child of a container at offset with the zoom, shows in the view.
bool showsInView(const Point& offset, float zoom, const Size& viewSize, const Node* node);
// Pausing and resuming leave the children list alone, so it is walked as it is.
void pauseContainer(Node* container);
void resumeContainer(Node* container);

}  // namespace scroll
}  // namespace engine
