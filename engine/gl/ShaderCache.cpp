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

bool build(GLProgram* program, const BuiltIn& b) {
  if (!program->initWithVertexShaderByteArray(b.vertex, b.fragment)) return false;
  program->addAttribute(GLProgram::kAttributeNamePosition, kVertexAttribPosition);
  program->addAttribute(GLProgram::kAttributeNameColor, kVertexAttribColor);
  if (b.textured) program->addAttribute(GLProgram::kAttributeNameTexCoord, kVertexAttribTexCoords);
  if (!program->link()) return false;
  program->updateUniforms();
  return true;
}

bool contextCurrent(const char* what) {
  if (eglGetCurrentContext() != EGL_NO_CONTEXT) return true;
  log("ShaderCache: no current GL context to %s the built-in programs", what);
  return false;
}

}  // namespace

ShaderCache* ShaderCache::sharedShaderCache() {
  if (!sharedCache()) {
    sharedCache() = new ShaderCache();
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

bool ShaderCache::loadDefaultShaders() {
  if (!contextCurrent("build")) return false;
  bool ok = true;
  for (const BuiltIn& b : kBuiltIns) {
    if (programs_.count(b.key)) continue;
    GLProgram* program = new GLProgram();
    if (build(program, b)) {
      programs_[b.key] = program;
    } else {
      log("ShaderCache: built-in program %s did not build", b.key);
      program->release();
      ok = false;
    }
  }
  return ok;
}

bool ShaderCache::reloadDefaultShaders() {
  if (!contextCurrent("rebuild")) return false;
  bool ok = true;
  for (const BuiltIn& b : kBuiltIns) {
    auto it = programs_.find(b.key);
    if (it == programs_.end()) continue;
    it->second->reset();
    if (!build(it->second, b)) {
      log("ShaderCache: built-in program %s did not rebuild", b.key);
      ok = false;
    }
  }
  return loadDefaultShaders() && ok;
}

GLProgram* ShaderCache::programForKey(const std::string& key) const {
  auto it = programs_.find(key);
  return it == programs_.end() ? nullptr : it->second;
}

void ShaderCache::addProgram(GLProgram* program, const std::string& key) {
  if (!KV_CHECK(program)) return;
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
