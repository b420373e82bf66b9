// The maths of a dragged, flicked and bounced viewport, apart from any node so every scroll view
// (the engine's and the framework's) moves the same way: clamping with limits that may cross, one
// drag step, one inertia step, and the relocation back inside the bounds. Positions are the
// container's offset in the view; axes the view does not scroll along are left alone.
#pragma once

#include "engine/math/Geometry.h"

namespace engine {
namespace scroll {

// Which axes a view scrolls along.
struct Axes {
  bool x;
  bool y;
};

// max(lo, min(hi, v)): when a container is smaller than its view, lo > hi and lo wins.
float clampAxis(float v, float lo, float hi);
Point clampPoint(const Point& p, const Point& lo, const Point& hi);

// The lowest offset a container may take (its far edge on the view's edge); the highest is (0, 0).
Point minOffset(const Size& viewSize, const Size& containerSize, float scaleX, float scaleY);
// The bounce limits: the offsets widened by a fifth of the view on each side.
Point minInset(const Point& minOffset, const Size& viewSize);
Point maxInset(const Size& viewSize);

struct Step {
  Point position;  // where the container goes
  Point distance;  // the velocity carried to the next inertia step
  bool done;       // inertia settled (always false for a drag)
};

// A finger moved by `move`: the container follows on the view's axes, held inside [lo, hi]; the
// distance is the part of the move that was applied.
Step drag(const Point& position, const Point& move, Axes axes, const Point& lo, const Point& hi);
// One frame of inertia: the container moves by the distance, is held inside [lo, hi], and the
// distance loses what the limits took and then 5%. Done once both components are at most 1, or
// when the container reaches a limit on an axis that has room to move in.
Step inertia(const Point& position, const Point& distance, Axes axes, const Point& lo, const Point& hi);
// The position held inside [lo, hi] on the view's axes.
Point relocate(const Point& position, Axes axes, const Point& lo, const Point& hi);

}  // namespace scroll
}  // namespace engine
