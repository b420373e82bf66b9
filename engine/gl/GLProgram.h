// A GL ES 2.0 shader program: compiles a vertex and a fragment source, binds the shared attribute
// indices, links, and finds the built-in uniforms (matrices, time, samplers). Failures keep the logs
// and write one line.
#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "engine/base/Object.h"
#include "engine/math/Mat4.h"

namespace engine {

// Built-in uniforms, found by updateUniforms.
enum GLProgramUniform {
  kUniformPMatrix = 0,
  kUniformMVMatrix,
  kUniformMVPMatrix,
  kUniformTime,
  kUniformSinTime,
  kUniformCosTime,
  kUniformRandom,
  kUniformSampler,
  kUniformSampler1,
  kUniformCount
};

class GLProgram : public Object {
 public:
  // Attribute names bound to kVertexAttribPosition, kVertexAttribColor and kVertexAttribTexCoords.
  static constexpr const char* kAttributeNamePosition = "a_position";
  static constexpr const char* kAttributeNameColor = "a_color";
  static constexpr const char* kAttributeNameTexCoord = "a_texCoord";

  static const char* const kUniformNames[kUniformCount];

  GLProgram() = default;
  ~GLProgram() override;

  // Compiles both stages; false (and the stage's log kept and written) when either fails.
  bool initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource);
  // The two sources read through the file utilities (search paths, the registered file loader).
  bool initWithVertexShaderFilename(const std::string& vertexFile, const std::string& fragmentFile);
  void addAttribute(const char* name, GLuint index);
  // Links; false with the program log when it fails. The shader objects are freed either way.
  bool link();
  void use();
  // Looks up the built-in uniforms and points the samplers at texture units 0 and 1.
  void updateUniforms();
  GLint getUniformLocationForName(const char* name) const;
  GLint getUniformLocation(GLProgramUniform uniform) const { return uniforms_[uniform]; }

  // Each uses the program first; location -1 is ignored by GL.
  void setUniformLocationWith1i(GLint location, GLint i1);
  void setUniformLocationWith2i(GLint location, GLint i1, GLint i2);
  void setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3);
  void setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4);
  void setUniformLocationWith2iv(GLint location, const GLint* ints, GLsizei count);
  void setUniformLocationWith3iv(GLint location, const GLint* ints, GLsizei count);
  void setUniformLocationWith4iv(GLint location, const GLint* ints, GLsizei count);
  void setUniformLocationWith1f(GLint location, GLfloat f1);
  void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
  void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
  void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
  void setUniformLocationWith2fv(GLint location, const GLfloat* floats, GLsizei count);
  void setUniformLocationWith3fv(GLint location, const GLfloat* floats, GLsizei count);
  void setUniformLocationWith4fv(GLint location, const GLfloat* floats, GLsizei count);
  void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, GLsizei count);
  // Sets the projection, model-view and their product.
  void setUniformsForBuiltins(const Mat4& projection, const Mat4& modelView);
  // Sets only the product, for callers that hold it already.
  void setUniformForMVPMatrix(const Mat4& mvp);

  const std::string& vertexShaderLog() const { return vertexLog_; }
  const std::string& fragmentShaderLog() const { return fragmentLog_; }
  const std::string& programLog() const { return programLog_; }

  // Frees the GL objects and forgets the uniforms, so the program can be built again (a new context).
  void reset();
  GLuint getProgram() const { return program_; }

 private:
  bool compileShader(GLuint* shader, GLenum type, const char* source, std::string& logOut);
  void deleteShaders();
  bool ownsNames() const;

  GLuint program_ = 0;
  GLuint vertexShader_ = 0;
  GLuint fragmentShader_ = 0;
  unsigned int generation_ = 0;
  GLint uniforms_[kUniformCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::string vertexLog_;
  std::string fragmentLog_;
  std::string programLog_;
};

}  // namespace engine
