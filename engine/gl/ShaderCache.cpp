/*
 * Builds GL programs from a fixed table plus a list of registered sources, and keeps them in a map
 * by key. Loading fills in the keys that are missing, while reloading rebuilds existing program
 * objects in place and then loads the rest. The registered list is static and separate from the
 * shared cache, so a new cache picks it up again after a purge. Building needs a current GL
 * context, and the map holds one reference to each program.
 */
#include "engine/gl/ShaderCache.h"

#include <EGL/egl.h>

#include "engine/base/Log.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Shaders.h"

namespace engine {
namespace {

ShaderCache*& sharedCache() {
  static ShaderCache* cache = nullptr;
  return cache;
}

struct BuiltIn {
  const char* key;
  const char* vertex;
  const char* fragment;
  bool textured;
};

const BuiltIn kBuiltIns[] = {
    {kShaderPositionColor, kShaderPositionColorVert, kShaderPositionColorFrag, false},
    {kShaderPositionTextureColor, kShaderPositionTextureColorVert, kShaderPositionTextureColorFrag, true},
    {kShaderPositionTextureColorAlphaTest, kShaderPositionTextureColorVert, kShaderPositionTextureColorAlphaTestFrag,
     true},
};

bool contextCurrent(const char* what) {
  if (eglGetCurrentContext() != EGL_NO_CONTEXT) return true;
  log("ShaderCache: no current GL context to %s the built-in programs", what);
  return false;
}

}  // namespace

ShaderCache* ShaderCache::sharedShaderCache() {
  if (!sharedCache()) {
    sharedCache() = new ShaderCache();
    // Without a current context this builds nothing and the cache stays empty; later calls here do
    // not retry, so loadDefaultShaders() has to be called once a context exists.
    sharedCache()->loadDefaultShaders();
  }
  return sharedCache();
}

void ShaderCache::purgeSharedShaderCache() {
  if (sharedCache()) sharedCache()->release();
  sharedCache() = nullptr;
}

ShaderCache::~ShaderCache() {
  for (auto& entry : programs_) entry.second->release();
}

std::vector<ShaderCache::Source>& ShaderCache::registered() {
  static std::vector<Source> sources;
  return sources;
}

std::vector<ShaderCache::Source> ShaderCache::allSources() {
  std::vector<Source> all;
  for (const BuiltIn& b : kBuiltIns) all.push_back({b.key, b.vertex, b.fragment, b.textured});
  all.insert(all.end(), registered().begin(), registered().end());
  return all;
}

bool ShaderCache::build(GLProgram* program, const Source& source) {
  if (!program->initWithVertexShaderByteArray(source.vertex.c_str(), source.fragment.c_str())) return false;
  // Attribute locations are bound before link() because GL applies such bindings only when
  // linking; uniforms are looked up after it because their locations do not exist earlier.
  program->addAttribute(GLProgram::kAttributeNamePosition, kVertexAttribPosition);
  program->addAttribute(GLProgram::kAttributeNameColor, kVertexAttribColor);
  if (source.textured) program->addAttribute(GLProgram::kAttributeNameTexCoord, kVertexAttribTexCoords);
  if (!program->link()) return false;
  program->updateUniforms();
  return true;
}

bool ShaderCache::registerProgram(const std::string& key, const char* vertexSource, const char* fragmentSource) {
  if (!vertexSource || !fragmentSource) {
    log("ShaderCache: program %s registered without a source", key.c_str());
    return false;
  }
  for (const Source& s : allSources()) {
    if (s.key == key) {
      log("ShaderCache: program %s is registered already", key.c_str());
      return false;
    }
  }
  // Marked as textured, so a registered program also gets the texture coordinate attribute bound.
  registered().push_back({key, vertexSource, fragmentSource, true});
  // The result covers every program still missing, not just the new one. With no cache or no
  // context the source simply waits in the list for the next load.
  if (sharedCache() && eglGetCurrentContext() != EGL_NO_CONTEXT) return sharedCache()->loadDefaultShaders();
  return true;
}

bool ShaderCache::loadDefaultShaders() {
  if (!contextCurrent("build")) return false;
  bool ok = true;
  for (const Source& s : allSources()) {
    // Makes repeated calls cheap, and leaves alone a program that addProgram() put under this key.
    if (programs_.count(s.key)) continue;
    GLProgram* program = new GLProgram();
    if (build(program, s)) {
      programs_[s.key] = program;
    } else {
      log("ShaderCache: program %s did not build", s.key.c_str());
      program->release();
      ok = false;
    }
  }
  return ok;
}

bool ShaderCache::reloadDefaultShaders() {
  if (!contextCurrent("rebuild")) return false;
  bool ok = true;
  for (const Source& s : allSources()) {
    auto it = programs_.find(s.key);
    // Keys without a program are left to the load at the end. Programs whose key has no source in
    // the list are not rebuilt here.
    if (it == programs_.end()) continue;
    it->second->reset();
    if (!build(it->second, s)) {
      log("ShaderCache: program %s did not rebuild", s.key.c_str());
      ok = false;
    }
  }
  // The load comes first in the expression so that it runs even after a failed rebuild.
  return loadDefaultShaders() && ok;
}

GLProgram* ShaderCache::programForKey(const std::string& key) const {
  auto it = programs_.find(key);
  return it == programs_.end() ? nullptr : it->second;
}

void ShaderCache::addProgram(GLProgram* program, const std::string& key) {
  if (!KV_CHECK(program)) return;
  // Retained before the old entry is released, so adding the program already under the key cannot
  // drop its last reference.
  program->retain();
  auto it = programs_.find(key);
  if (it != programs_.end()) {
    it->second->release();
    it->second = program;
  } else {
    programs_[key] = program;
  }
}

}  // namespace engine
