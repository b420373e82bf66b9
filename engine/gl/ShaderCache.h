// The programs by name: the built-in position-colour, position-texture-colour and alpha-test programs,
// plus any a caller adds. Needs a current GL context to build them.
#pragma once

#include <map>
#include <string>

#include "engine/base/Object.h"
#include "engine/gl/GLProgram.h"

namespace engine {

constexpr const char* kShaderPositionColor = "ShaderPositionColor";
constexpr const char* kShaderPositionTextureColor = "ShaderPositionTextureColor";
constexpr const char* kShaderPositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";

class ShaderCache : public Object {
 public:
  // Created on first use, with the built-in programs when a context is current.
  static ShaderCache* sharedShaderCache();
  static void purgeSharedShaderCache();

  ShaderCache() = default;
  ~ShaderCache() override;

  // Builds the built-in programs that are missing; false and a log line when there is no context or
  // one does not build.
  bool loadDefaultShaders();
  // Builds the built-in programs again in the current context (after it was recreated); holders keep
  // their pointers.
  bool reloadDefaultShaders();
  // Null when there is no program under the key.
  GLProgram* programForKey(const std::string& key) const;
  // Retains the program; one already under the key is released.
  void addProgram(GLProgram* program, const std::string& key);

 private:
  std::map<std::string, GLProgram*> programs_;
};

}  // namespace engine
