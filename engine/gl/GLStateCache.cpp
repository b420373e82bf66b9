#include "engine/gl/GLStateCache.h"

namespace engine {
namespace {

struct State {
  GLuint program = 0;
  // A value GL never has, so the first blendFunc always reaches GL.
  GLenum blendSrc = 0xFFFFFFFFu;
  GLenum blendDst = 0xFFFFFFFFu;
  GLuint texture = 0;
  unsigned int attribs = 0;
  unsigned int generation = 0;
  unsigned int drawCalls = 0;
  unsigned int stateChanges = 0;
  unsigned int texturesResident = 0;
};

State& state() {
  static State s;
  return s;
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
  if (s.program == program) s.program = 0;
  glDeleteProgram(program);
}

void GLStateCache::blendFunc(GLenum src, GLenum dst) {
  State& s = state();
  if (s.blendSrc == src && s.blendDst == dst) return;
  s.blendSrc = src;
  s.blendDst = dst;
  ++s.stateChanges;
  if (src == GL_ONE && dst == GL_ZERO) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(src, dst);
  }
}

void GLStateCache::bindTexture2D(GLuint texture) {
  State& s = state();
  if (s.texture == texture) return;
  s.texture = texture;
  ++s.stateChanges;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
}

GLuint GLStateCache::genTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name) ++state().texturesResident;
  return name;
}

void GLStateCache::deleteTexture(GLuint texture) {
  if (!texture) return;
  State& s = state();
  if (s.texture == texture) s.texture = 0;
  if (s.texturesResident) --s.texturesResident;
  glDeleteTextures(1, &texture);
}

void GLStateCache::enableVertexAttribs(unsigned int flags) {
  State& s = state();
  if (s.attribs == flags) return;
  for (GLuint i = 0; i < 3; ++i) {
    const unsigned int bit = 1u << i;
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

void GLStateCache::invalidateStateCache() {
  State& s = state();
  const unsigned int generation = s.generation + 1;
  s = State();
  s.generation = generation;
}

unsigned int GLStateCache::contextGeneration() { return state().generation; }

unsigned int GLStateCache::getDrawCalls() { return state().drawCalls; }

unsigned int GLStateCache::getStateChanges() { return state().stateChanges; }

unsigned int GLStateCache::getTexturesResident() { return state().texturesResident; }

void GLStateCache::resetCounters() {
  state().drawCalls = 0;
  state().stateChanges = 0;
}

}  // namespace engine
