// Remembers the GL state the engine sets (program, blend function, bound texture, enabled vertex
// attributes) so redundant changes never reach GL, and counts what benchmarks read: draw calls, state
// changes and resident textures. Engine thread only; the GL view resets it with each context.
#pragma once

#include <GLES2/gl2.h>

namespace engine {

// Vertex attribute indices shared by every program.
enum VertexAttrib : GLuint { kVertexAttribPosition = 0, kVertexAttribColor = 1, kVertexAttribTexCoords = 2 };

// Bits for enableVertexAttribs.
enum VertexAttribFlag : unsigned int {
  kVertexAttribFlagNone = 0,
  kVertexAttribFlagPosition = 1u << kVertexAttribPosition,
  kVertexAttribFlagColor = 1u << kVertexAttribColor,
  kVertexAttribFlagTexCoords = 1u << kVertexAttribTexCoords,
  kVertexAttribFlagPosColorTex = kVertexAttribFlagPosition | kVertexAttribFlagColor | kVertexAttribFlagTexCoords,
};

class GLStateCache {
 public:
  static void useProgram(GLuint program);
  // Deletes the program and forgets it if it is current.
  static void deleteProgram(GLuint program);
  // (GL_ONE, GL_ZERO) turns blending off, anything else turns it on with that function.
  static void blendFunc(GLenum src, GLenum dst);
  // Texture unit 0.
  static void bindTexture2D(GLuint texture);
  static GLuint genTexture();
  // Deletes the texture and forgets it if it is bound.
  static void deleteTexture(GLuint texture);
  // Enables exactly the attributes whose flags are set.
  static void enableVertexAttribs(unsigned int flags);
  // Draws and counts one draw call.
  static void drawArrays(GLenum mode, GLint first, GLsizei count);
  // Draws indexed vertices and counts one draw call.
  static void drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);

  // Forgets everything, as after a context is created or destroyed; GL names made before belong to
  // another context generation and must not be deleted in this one.
  static void invalidateStateCache();
  static unsigned int contextGeneration();

  static unsigned int getDrawCalls();
  static unsigned int getStateChanges();
  static unsigned int getTexturesResident();
  // Zeroes draw calls and state changes (a frame's figures); resident textures stay.
  static void resetCounters();
};

}  // namespace engine
