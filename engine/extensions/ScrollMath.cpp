/*
 * Pure functions on points and sizes: minOffset and the two insets yield limits, drag and inertia
 * turn a position and a move into the next position, and both hold it through relocate, which
 * clamps each scrolling axis with clampAxis.
 */
#include "engine/extensions/ScrollMath.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace scroll {

// With lo 50 and hi 0, as for a 150-wide container in a 200-wide view, every v gives 50.
float clampAxis(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }

Point clampPoint(const Point& p, const Point& lo, const Point& hi) {
  return Point(clampAxis(p.x, lo.x, hi.x), clampAxis(p.y, lo.y, hi.y));
}

Point minOffset(const Size& viewSize, const Size& containerSize, float scaleX, float scaleY) {
  return Point(viewSize.width - containerSize.width * scaleX, viewSize.height - containerSize.height * scaleY);
}

Point minInset(const Point& minOffset, const Size& viewSize) {
  return Point(minOffset.x - 0.2f * viewSize.width, minOffset.y - 0.2f * viewSize.height);
}

Point maxInset(const Size& viewSize) { return Point(0.2f * viewSize.width, 0.2f * viewSize.height); }

namespace {

Point onAxes(const Point& p, Axes axes) { return Point(axes.x ? p.x : 0.f, axes.y ? p.y : 0.f); }

// An axis is stopped by a limit only when it scrolls and has room between its limits.
bool atLimit(float v, float lo, float hi, bool scrolls) { return scrolls && lo < hi && (v == lo || v == hi); }

}  // namespace

Step drag(const Point& position, const Point& move, Axes axes, const Point& lo, const Point& hi) {
  const Point wanted = position + onAxes(move, axes);
  const Point held = relocate(wanted, axes, lo, hi);
  // At -290 with a move of -100 and lo -340, held is -340 and the distance -50.
  return Step{held, held - position, false};
}

Step inertia(const Point& position, const Point& distance, Axes axes, const Point& lo, const Point& hi) {
  const Point step = onAxes(distance, axes);
  const Point wanted = position + step;
  const Point held = relocate(wanted, axes, lo, hi);
  // From -330 by -20 with lo -340, 10 is cut off and (-20 + 10) * 0.95 leaves -9.5.
  const Point left = (step - (wanted - held)) * 0.95f;
  const bool slow = std::fabs(left.x) <= 1.f && std::fabs(left.y) <= 1.f;
  // Exact comparison works because clamping returns the limit itself.
  const bool edge = atLimit(held.x, lo.x, hi.x, axes.x) || atLimit(held.y, lo.y, hi.y, axes.y);
  return Step{held, left, slow || edge};
}

Point relocate(const Point& position, Axes axes, const Point& lo, const Point& hi) {
  return Point(axes.x ? clampAxis(position.x, lo.x, hi.x) : position.x,
               axes.y ? clampAxis(position.y, lo.y, hi.y) : position.y);
}

}  // namespace scroll
}  // namespace engine
