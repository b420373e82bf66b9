// The programs by name: the built-in position-colour, position-texture-colour and alpha-test programs,
// the programs engine additions register beside them (built and rebuilt with the built-ins), plus any
// a caller adds. Needs a current GL context to build them.
#pragma once

#include <map>
#include <string>
#include <vector>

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
  // Registers a program to build with the built-ins, under its key, with the shared attribute names
  // bound; the sources are copied. A key already registered or built in is refused (log line). Built
  // at once when the shared cache exists with a current context. Registrations outlive purges.
  static bool registerProgram(const std::string& key, const char* vertexSource, const char* fragmentSource);

  // Null when there is no program under the key.
  GLProgram* programForKey(const std::string& key) const;
  // Retains the program; one already under the key is released.
  void addProgram(GLProgram* program, const std::string& key);

 private:
  struct Source {
    std::string key;
    std::string vertex;
    std::string fragment;
    bool textured;
  };
  static std::vector<Source>& registered();
  static std::vector<Source> allSources();
  static bool build(GLProgram* program, const Source& source);

  std::map<std::string, GLProgram*> programs_;
};

}  // namespace engine
