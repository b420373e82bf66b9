// Remembers the GL state the engine sets (program, blend function and equation, the textures bound to
// units 0 and 1, enabled vertex attributes) so redundant changes never reach GL, and counts what the
// director and benchmarks read: draw calls, state changes and resident textures. Engine thread only;
// the GL view resets it with each context and then lets it read the context's extensions.
#pragma once

#include <GLES2/gl2.h>

namespace engine {

// Vertex attribute indices shared by every program.
enum VertexAttrib : GLuint {
  kVertexAttribPosition = 0,
  kVertexAttribColor = 1,
  kVertexAttribTexCoords = 2,
  kVertexAttribCount = 3
};

// Blend equations beside GL_FUNC_ADD; MIN and MAX need GL_EXT_blend_minmax.
constexpr GLenum kBlendEquationMin = 0x8007;
constexpr GLenum kBlendEquationMax = 0x8008;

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
  // The equation holds for this call only: the next call without one is back to GL_FUNC_ADD. Plain
  // (GL_ONE, GL_ZERO) turns blending off, anything else turns it on. MIN and MAX fall back to ADD
  // (logged once) when the context lacks GL_EXT_blend_minmax; GL_SRC_ALPHA_SATURATE, which GL ES 2.0
  // refuses as a destination factor, becomes GL_ONE_MINUS_SRC_ALPHA (logged once); any other
  // equation is refused as ADD, logged.
  static void blendFunc(GLenum src, GLenum dst, GLenum equation = GL_FUNC_ADD);
  // Texture unit 0.
  static void bindTexture2D(GLuint texture);
  // Units 0 and 1; others are refused (log line).
  static void bindTexture2DN(GLuint unit, GLuint texture);
  static GLuint genTexture();
  // Deletes the texture and forgets it if it is bound.
  static void deleteTexture(GLuint texture);
  // Enables exactly the attributes whose flags are set.
  static void enableVertexAttribs(unsigned int flags);
  // Draw and count one draw call.
  static void drawArrays(GLenum mode, GLint first, GLsizei count);
  static void drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
  // For code that calls GL's draw functions itself.
  static void addDrawCalls(unsigned int n);

  // Forgets everything, as after a context is created or destroyed; GL names made before belong to
  // another context generation and must not be deleted in this one.
  static void invalidateStateCache();
  static unsigned int contextGeneration();
  // Reads the current context's extensions; the GL view calls it once the context is current.
  static void readContextExtensions();
  // Takes the extensions from a GL_EXTENSIONS-style list (names separated by spaces) instead, as
  // for a driver that offers only those.
  static void useExtensions(const char* extensions);
  static bool supportsBlendMinMax();

  static unsigned int getDrawCalls();
  static unsigned int getStateChanges();
  static unsigned int getTexturesResident();
  // Zeroes draw calls and state changes (a frame's figures); resident textures stay.
  static void resetCounters();
};

}  // namespace engine
