/*
 * Turns each shape into plain triangles as it is added, so drawing has one flat vertex list to
 * send. The public calls check their numbers first, premultiply the colour once and pass it to
 * helpers that all end in addTriangle(). Triangles stay in vertices_ in the order they were added,
 * so later shapes blend over earlier ones. draw() reads the list without changing it, and clear()
 * or init() empties it.
 */
#include "engine/scene/DrawNode.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/gl/GLPrimitives.h"
#include "engine/gl/GLStateCache.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool finite(const Color4F& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// Clamps each channel to 0..1 before multiplying, so (2, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
Color4F premultiplied(const Color4F& c) {
  auto unit = [](float v) { return std::max(0.f, std::min(1.f, v)); };
  const float a = unit(c.a);
  return Color4F(unit(c.r) * a, unit(c.g) * a, unit(c.b) * a, a);
}

// Enough fan triangles that a disc's edge strays less than about half a point from the true circle.
int arcSteps(float radius, float sweep) {
  // Radius 100 gives ceil(62.8) = 63 steps for a full circle, and a half disc then takes
  // ceil(31.5) = 32. The floor of 12 keeps tiny discs round; the cap of 256 bounds the vertices of
  // huge ones.
  const int full = static_cast<int>(std::min(256.f, std::max(12.f, std::ceil(kPi * std::sqrt(radius) * 2.f))));
  return std::max(2, static_cast<int>(std::ceil(full * sweep / (2.f * kPi))));
}

}  // namespace

DrawNode* DrawNode::create() { return createInitialized<DrawNode>(); }

DrawNode::DrawNode() : blendFunc_{GL_ONE, GL_ONE_MINUS_SRC_ALPHA} {}

bool DrawNode::init() {
  if (!Node::init()) return false;
  blendFunc_ = BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
  vertices_.clear();
  return true;
}

void DrawNode::addTriangle(const Point& a, const Point& b, const Point& c, const Color4F& k) {
  for (const Point* p : {&a, &b, &c}) vertices_.push_back(Vertex{p->x, p->y, k.r, k.g, k.b, k.a});
}

void DrawNode::addArc(const Point& centre, float radius, float fromAngle, float sweep, const Color4F& k) {
  const int steps = arcSteps(radius, sweep);
  Point last = centre + Point(std::cos(fromAngle), std::sin(fromAngle)) * radius;
  for (int i = 1; i <= steps; ++i) {
    const float angle = fromAngle + sweep * static_cast<float>(i) / static_cast<float>(steps);
    const Point next = centre + Point(std::cos(angle), std::sin(angle)) * radius;
    addTriangle(centre, last, next, k);
    last = next;
  }
}

void DrawNode::addSegment(const Point& from, const Point& to, float radius, const Color4F& k) {
  const Point d = to - from;
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  // A segment without length has no direction, and dividing by it below would give non-finite
  // corners, so it becomes a full disc.
  if (length == 0.f) return addArc(from, radius, 0.f, 2.f * kPi, k);
  // From (0, 0) to (10, 0) with radius 2 the normal is (0, 2), so the body spans y from -2 to 2.
  const Point normal = Point(-d.y, d.x) * (radius / length);
  addTriangle(from + normal, from - normal, to - normal, k);
  addTriangle(from + normal, to - normal, to + normal, k);
  // Each cap starts at an edge of the body and sweeps half a turn away from the other end: in the
  // same example 90 to 270 degrees at from, and 270 to 450 at to.
  const float angle = std::atan2(normal.y, normal.x);
  addArc(from, radius, angle, kPi, k);
  addArc(to, radius, angle + kPi, kPi, k);
}

bool DrawNode::drawDot(const Point& centre, float radius, const Color4F& color) {
  if (!finite(centre) || !std::isfinite(radius) || radius < 0.f || !finite(color)) {
    log("DrawNode: drawDot with radius %g refused (numbers must be finite, the radius >= 0)", radius);
    return false;
  }
  addArc(centre, radius, 0.f, 2.f * kPi, premultiplied(color));
  return true;
}

bool DrawNode::drawSegment(const Point& from, const Point& to, float radius, const Color4F& color) {
  if (!finite(from) || !finite(to) || !std::isfinite(radius) || radius < 0.f || !finite(color)) {
    log("DrawNode: drawSegment with radius %g refused (numbers must be finite, the radius >= 0)", radius);
    return false;
  }
  addSegment(from, to, radius, premultiplied(color));
  return true;
}

bool DrawNode::drawPolygon(const Point* vertices, unsigned int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
  bool valid = vertices && count >= 3 && finite(fillColor) && std::isfinite(borderWidth) && borderWidth >= 0.f &&
               finite(borderColor);
  // Every corner is tested before the first triangle is stored, so a refused polygon leaves
  // vertices_ as it was.
  for (unsigned int i = 0; valid && i < count; ++i) valid = finite(vertices[i]);
  if (!valid) {
    log("DrawNode: drawPolygon with %u corners refused (3 or more, finite numbers, border width >= 0)", count);
    return false;
  }
  const Color4F fill = premultiplied(fillColor);
  // Four corners give the triangles (0, 1, 2) and (0, 2, 3); such a fan is sure to keep to the
  // outline only when the polygon is convex.
  for (unsigned int i = 1; i + 1 < count; ++i) addTriangle(vertices[0], vertices[i], vertices[i + 1], fill);
  if (borderWidth > 0.f) {
    const Color4F border = premultiplied(borderColor);
    // The modulo joins the last corner back to the first. Added after the fill, the border lies
    // over it.
    for (unsigned int i = 0; i < count; ++i) addSegment(vertices[i], vertices[(i + 1) % count], borderWidth, border);
  }
  return true;
}

void DrawNode::draw() {
  Director* director = Director::getInstance();
  if (vertices_.empty() || !director->isContextReady()) return;
  GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
  // The cast relies on Vertex being six floats in the order x, y, r, g, b, a with no padding.
  const auto* data = reinterpret_cast<const float*>(vertices_.data());
  const int count = static_cast<int>(vertices_.size());
  if (useShaderProgram()) {
    drawColorTriangles(data, count);
  } else {
    drawSolidTriangles(director->getProjectionMatrix() * director->getModelViewStack().top(), data, count);
  }
}

}  // namespace engine
