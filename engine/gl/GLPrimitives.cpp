/*
 * Draws plain quads, triangles and lines straight from the caller's vertex arrays. The functions
 * that take a matrix fetch the position-colour program from the shader cache, make it current and
 * set its matrix; the drawColor pair only sets up attributes and draws, so it relies on the
 * program already in use. Attribute switches and draw calls go through GLStateCache, which keeps
 * its record and draw count right.
 */
#include "engine/gl/GLPrimitives.h"

#include "engine/base/Log.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/ShaderCache.h"

namespace engine {

void drawSolidQuad(const Mat4& mvp, const float vertices[8], const float rgba[16]) {
  GLProgram* program = ShaderCache::sharedShaderCache()->programForKey(kShaderPositionColor);
  // Without the program nothing is drawn and no GL state changes.
  if (!KV_CHECK(program)) return;
  program->use();
  program->setUniformForMVPMatrix(mvp);
  drawColorQuad(vertices, rgba);
}

void drawColorQuad(const float vertices[8], const float rgba[16]) {
  GLStateCache::enableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagColor);
  // The arrays live in client memory, so no buffer object may stay bound.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Stride 0 means tightly packed: 8 floats of positions and 16 of colours for the four vertices.
  glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
  glVertexAttribPointer(kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, rgba);
  GLStateCache::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void drawSolidTriangles(const Mat4& mvp, const float* vertices, int count) {
  GLProgram* program = ShaderCache::sharedShaderCache()->programForKey(kShaderPositionColor);
  if (!KV_CHECK(program)) return;
  program->use();
  program->setUniformForMVPMatrix(mvp);
  drawColorTriangles(vertices, count);
}

void drawColorTriangles(const float* vertices, int count) {
  // 24 bytes a vertex: x and y first, then the colour two floats in. A count of 6 reads 36 floats.
  const GLsizei stride = 6 * sizeof(float);
  GLStateCache::enableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagColor);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, stride, vertices);
  glVertexAttribPointer(kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, stride, vertices + 2);
  GLStateCache::drawArrays(GL_TRIANGLES, 0, count);
}

void drawLine(const Mat4& mvp, float x0, float y0, float x1, float y1, const float rgba[4]) {
  GLProgram* program = ShaderCache::sharedShaderCache()->programForKey(kShaderPositionColor);
  if (!KV_CHECK(program)) return;
  program->use();
  program->setUniformForMVPMatrix(mvp);
  const float vertices[4] = {x0, y0, x1, y1};
  // Colour is a vertex attribute, so both ends carry the same one to keep the line even.
  const float colours[8] = {rgba[0], rgba[1], rgba[2], rgba[3], rgba[0], rgba[1], rgba[2], rgba[3]};
  GLStateCache::enableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagColor);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
  glVertexAttribPointer(kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, colours);
  GLStateCache::drawArrays(GL_LINES, 0, 2);
}

}  // namespace engine
