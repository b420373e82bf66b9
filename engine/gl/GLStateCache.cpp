/*
 * Keeps a copy of the GL state in one State object, and the setters return early when the request
 * matches it. This holds only while changes to that state go through here: a direct GL call leaves
 * the copy stale, and a later setter may then be skipped wrongly. Invalidating wipes the copy but
 * raises the generation, by which holders of GL names can tell that theirs are from a former
 * context. The extensions must be read after that, since the wipe also clears the MIN/MAX support
 * flag.
 */
#include "engine/gl/GLStateCache.h"

#include <cstring>

#include "engine/base/Log.h"

namespace engine {
namespace {

constexpr GLuint kTextureUnits = 2;
// A value GL never has, so the first change always reaches GL.
constexpr GLenum kUnknown = 0xFFFFFFFFu;

// The zeros for program, textures and attributes match a fresh context's defaults, so assigning
// State() suits a new context.
struct State {
  GLuint program = 0;
  int blendOn = -1;  // unknown until the first blendFunc
  GLenum blendSrc = kUnknown;
  GLenum blendDst = kUnknown;
  GLenum blendEquation = kUnknown;
  GLuint textures[kTextureUnits] = {0, 0};
  unsigned int attribs = 0;
  unsigned int generation = 0;
  bool blendMinMax = false;
  unsigned int drawCalls = 0;
  unsigned int stateChanges = 0;
  unsigned int texturesResident = 0;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
State& state() {
  static State s;
  return s;
}

// Once per process, so a frame loop does not repeat the same line every frame.
void logOnce(bool& logged, const char* line) {
  if (logged) return;
  logged = true;
  log("%s", line);
}

// Returns an equation the context accepts. MIN and MAX depend on the flag set by useExtensions, so
// they become ADD until the extensions have been read.
GLenum checkedEquation(GLenum equation) {
  static bool minMaxLogged = false;
  switch (equation) {
    case GL_FUNC_ADD:
    case GL_FUNC_SUBTRACT:
    case GL_FUNC_REVERSE_SUBTRACT:
      return equation;
    case kBlendEquationMin:
    case kBlendEquationMax:
      if (state().blendMinMax) return equation;
      logOnce(minMaxLogged, "GLStateCache: blend equations MIN and MAX need GL_EXT_blend_minmax; using ADD");
      return GL_FUNC_ADD;
    default:
      log("GLStateCache: unknown blend equation 0x%04x; using ADD", equation);
      return GL_FUNC_ADD;
  }
}

}  // namespace

void GLStateCache::useProgram(GLuint program) {
  State& s = state();
  if (s.program == program) return;
  s.program = program;
  ++s.stateChanges;
  glUseProgram(program);
}

void GLStateCache::deleteProgram(GLuint program) {
  State& s = state();
  // GL may reuse a deleted number. If it were still recorded here, useProgram would skip the new
  // program that received it.
  if (s.program == program) s.program = 0;
  glDeleteProgram(program);
}

void GLStateCache::blendFunc(GLenum src, GLenum dst, GLenum equation) {
  static bool saturateLogged = false;
  if (dst == GL_SRC_ALPHA_SATURATE) {
    logOnce(saturateLogged,
            "GLStateCache: GL_SRC_ALPHA_SATURATE is no destination factor in GL ES 2.0; using "
            "GL_ONE_MINUS_SRC_ALPHA");
    dst = GL_ONE_MINUS_SRC_ALPHA;
  }
  // Settled before the comparisons, so the copy holds what GL really received. MAX with (GL_ONE,
  // GL_ZERO) and no extension becomes ADD, which turns blending off.
  equation = checkedEquation(equation);
  State& s = state();
  // MIN and MAX ignore the factors, so (GL_ONE, GL_ZERO) with them still blends.
  const bool on = !(src == GL_ONE && dst == GL_ZERO && equation == GL_FUNC_ADD);
  bool changed = false;
  if (s.blendOn != (on ? 1 : 0)) {
    if (on) {
      glEnable(GL_BLEND);
    } else {
      glDisable(GL_BLEND);
    }
    s.blendOn = on ? 1 : 0;
    changed = true;
  }
  // Factors are neither sent nor recorded while blending is off. Going from one pair to off and
  // back to the same pair therefore costs only the glEnable.
  if (on && (s.blendSrc != src || s.blendDst != dst)) {
    glBlendFunc(src, dst);
    s.blendSrc = src;
    s.blendDst = dst;
    changed = true;
  }
  if (on && s.blendEquation != equation) {
    glBlendEquation(equation);
    s.blendEquation = equation;
    changed = true;
  }
  // Counts one change per call, even if enable, factors and equation were all sent.
  if (changed) ++s.stateChanges;
}

void GLStateCache::bindTexture2D(GLuint texture) { bindTexture2DN(0, texture); }

void GLStateCache::bindTexture2DN(GLuint unit, GLuint texture) {
  if (unit >= kTextureUnits) {
    log("GLStateCache: texture unit %u refused; units 0 and 1 are cached", unit);
    return;
  }
  State& s = state();
  if (s.textures[unit] == texture) return;
  s.textures[unit] = texture;
  ++s.stateChanges;
  // The active unit is not cached: code that calls GL directly may have moved it.
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
}

GLuint GLStateCache::genTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  // A failed generation gives 0 and is not counted.
  if (name) ++state().texturesResident;
  return name;
}

void GLStateCache::deleteTexture(GLuint texture) {
  if (!texture) return;
  State& s = state();
  // GL unbinds a deleted texture itself. Clearing both units mirrors that, and a new texture given
  // the same number will be bound properly.
  for (GLuint& bound : s.textures)
    if (bound == texture) bound = 0;
  // Invalidating zeroes the count, so a late delete could otherwise wrap it below zero.
  if (s.texturesResident) --s.texturesResident;
  glDeleteTextures(1, &texture);
}

void GLStateCache::enableVertexAttribs(unsigned int flags) {
  State& s = state();
  if (s.attribs == flags) return;
  for (GLuint i = 0; i < kVertexAttribCount; ++i) {
    const unsigned int bit = 1u << i;
    // Only differing bits reach GL: from position and colour (3) to position and texture
    // coordinates (5), index 1 is disabled, index 2 enabled and index 0 left alone.
    if ((flags & bit) == (s.attribs & bit)) continue;
    if (flags & bit) {
      glEnableVertexAttribArray(i);
    } else {
      glDisableVertexAttribArray(i);
    }
  }
  s.attribs = flags;
  ++s.stateChanges;
}

void GLStateCache::drawArrays(GLenum mode, GLint first, GLsizei count) {
  ++state().drawCalls;
  glDrawArrays(mode, first, count);
}

void GLStateCache::drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  ++state().drawCalls;
  glDrawElements(mode, count, type, indices);
}

void GLStateCache::addDrawCalls(unsigned int n) { state().drawCalls += n; }

// The generation is carried over the wipe; starting again at 0 would make old names look current.
// The counters, resident textures included, do go back to 0.
void GLStateCache::invalidateStateCache() {
  State& s = state();
  const unsigned int generation = s.generation + 1;
  s = State();
  s.generation = generation;
}

unsigned int GLStateCache::contextGeneration() { return state().generation; }

void GLStateCache::readContextExtensions() {
  // Needs a current context. A null result from glGetString counts as no extensions.
  useExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
}

void GLStateCache::useExtensions(const char* extensions) {
  const char* name = "GL_EXT_blend_minmax";
  bool found = false;
  // Accepts the name only as a whole word, bounded by spaces or the ends of the list, so a longer
  // name that merely contains it does not match. The start test comes first to keep p[-1] inside
  // the string.
  for (const char* p = extensions; p && (p = std::strstr(p, name)); p += std::strlen(name)) {
    const char after = p[std::strlen(name)];
    if ((p == extensions || p[-1] == ' ') && (after == ' ' || after == '\0')) found = true;
  }
  // Assigned either way, so a list without the name withdraws earlier support.
  state().blendMinMax = found;
}

bool GLStateCache::supportsBlendMinMax() { return state().blendMinMax; }

unsigned int GLStateCache::getDrawCalls() { return state().drawCalls; }

unsigned int GLStateCache::getStateChanges() { return state().stateChanges; }

unsigned int GLStateCache::getTexturesResident() { return state().texturesResident; }

void GLStateCache::resetCounters() {
  state().drawCalls = 0;
  state().stateChanges = 0;
}

}  // namespace engine
