// Immediate drawing helpers over the built-in programs, for nodes that draw plain shapes.
#pragma once

#include "engine/math/Mat4.h"

namespace engine {

// Four vertices (x, y) in node space, in triangle-strip order: bottom-left, bottom-right, top-left,
// top-right; one RGBA (0..1) per vertex. Blends with the state cache's current blend function.
void drawSolidQuad(const Mat4& mvp, const float vertices[8], const float rgba[16]);
// A one-pixel line from (x0, y0) to (x1, y1) in node space, in one RGBA (0..1) colour.
void drawLine(const Mat4& mvp, float x0, float y0, float x1, float y1, const float rgba[4]);
// The same quad through the program in use, whose uniforms the caller has set.
void drawColorQuad(const float vertices[8], const float rgba[16]);
// count vertices of separate triangles, each x, y, r, g, b, a (0..1) interleaved, in node space.
void drawSolidTriangles(const Mat4& mvp, const float* vertices, int count);
// The same through the program in use.
void drawColorTriangles(const float* vertices, int count);

}  // namespace engine
