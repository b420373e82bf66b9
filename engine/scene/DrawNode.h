// A node that keeps the shapes drawn on it (dots, thick segments with round ends, convex polygons
// with an optional border) as coloured triangles in node space, and draws them all in one call
// each frame until cleared. Colours are 0..1 with straight alpha; they are stored premultiplied
// and blended with the node's blend function (default one, one-minus-source-alpha). Shapes with
// a non-finite number, a negative size or fewer than three corners are refused with a log line.
#pragma once

#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Node.h"

namespace engine {

class DrawNode : public Node {
 public:
  static DrawNode* create();
  // Ready to draw as made (a script's DrawNode:new() need not call init()).
  DrawNode();
  bool init() override;

  // A filled disc.
  bool drawDot(const Point& centre, float radius, const Color4F& color);
  // A segment radius wide on each side, with half-disc ends.
  bool drawSegment(const Point& from, const Point& to, float radius, const Color4F& color);
  // A convex polygon filled with fillColor; borderWidth > 0 adds round-jointed edges of that half
  // width in borderColor.
  bool drawPolygon(const Point* vertices, unsigned int count, const Color4F& fillColor, float borderWidth,
                   const Color4F& borderColor);
  void clear() { vertices_.clear(); }

  const BlendFunc& getBlendFunc() const { return blendFunc_; }
  void setBlendFunc(const BlendFunc& blendFunc) { blendFunc_ = blendFunc; }

  // Triangles stored so far, three vertices each.
  size_t getTriangleCount() const { return vertices_.size() / 3; }

  void draw() override;

 private:
  struct Vertex {
    float x, y, r, g, b, a;
  };
  void addTriangle(const Point& a, const Point& b, const Point& c, const Color4F& premultiplied);
  // The arc of a disc from fromAngle through sweep radians, as a fan of triangles from its centre.
  void addArc(const Point& centre, float radius, float fromAngle, float sweep, const Color4F& premultiplied);
  void addSegment(const Point& from, const Point& to, float radius, const Color4F& premultiplied);

  std::vector<Vertex> vertices_;
  BlendFunc blendFunc_{};
};

}  // namespace engine
