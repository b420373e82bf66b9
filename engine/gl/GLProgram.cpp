/*
 * Builds a shader program in a fixed order: an init call compiles and attaches both stages,
 * addAttribute binds indices, link joins them, and updateUniforms then finds the built-in
 * locations. A failed compile or link goes back through reset to the empty state, while the logs
 * stay readable. The uniform setters first make this program current through GLStateCache and
 * leave it so. The context generation stored at init decides whether the GL names may still be
 * deleted.
 */
#include "engine/gl/GLProgram.h"

#include <memory>
#include <vector>

#include "engine/base/Log.h"
#include "engine/gl/GLStateCache.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace {

// Reads a shader's or a program's log; the two kinds of object need different GL queries.
std::string infoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // The length counts the closing zero, so 1 also means an empty log.
  if (length <= 1) return std::string();
  std::vector<char> text(static_cast<size_t>(length));
  if (isProgram) {
    glGetProgramInfoLog(object, length, nullptr, text.data());
  } else {
    glGetShaderInfoLog(object, length, nullptr, text.data());
  }
  std::string out(text.data());
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

// Order must match GLProgramUniform, since updateUniforms pairs them by index: kUniformSampler is
// 7, and entry 7 is u_texture.
const char* const GLProgram::kUniformNames[kUniformCount] = {
    "u_PMatrix", "u_MVMatrix", "u_MVPMatrix", "u_Time", "u_SinTime", "u_CosTime", "u_Random01", "u_texture",
    "u_texture1"};

GLProgram::~GLProgram() { reset(); }

// False once the state cache has been invalidated after init. The numbers then belong to a former
// context, and deleting them could destroy unrelated objects of the new one.
bool GLProgram::ownsNames() const { return generation_ == GLStateCache::contextGeneration(); }

bool GLProgram::initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource) {
  // Must run before generation_ is renewed below: the old names have to be judged by the
  // generation they were made in, or names of a lost context would be deleted in this one.
  reset();
  vertexLog_.clear();
  fragmentLog_.clear();
  programLog_.clear();
  if (!vertexSource || !fragmentSource) {
    log("GLProgram: a shader source is missing");
    return false;
  }
  generation_ = GLStateCache::contextGeneration();
  program_ = glCreateProgram();
  if (!program_) {
    log("GLProgram: glCreateProgram failed (GL error 0x%04x)", glGetError());
    return false;
  }
  if (!compileShader(&vertexShader_, GL_VERTEX_SHADER, vertexSource, vertexLog_)) {
    log("GLProgram: vertex shader failed to compile: %s", vertexLog_.c_str());
    // The log was copied out of GL before this, so it outlives the shader object.
    reset();
    return false;
  }
  if (!compileShader(&fragmentShader_, GL_FRAGMENT_SHADER, fragmentSource, fragmentLog_)) {
    log("GLProgram: fragment shader failed to compile: %s", fragmentLog_.c_str());
    reset();
    return false;
  }
  glAttachShader(program_, vertexShader_);
  glAttachShader(program_, fragmentShader_);
  return true;
}

bool GLProgram::initWithVertexShaderFilename(const std::string& vertexFile, const std::string& fragmentFile) {
  // getFileData ends the bytes with a zero, so they are C strings.
  unsigned long size = 0;
  // The array form of unique_ptr frees each buffer with delete[] on every return path. The size is
  // not used afterwards.
  std::unique_ptr<unsigned char[]> vertex(FileUtils::getInstance()->getFileData(vertexFile.c_str(), "rb", &size));
  std::unique_ptr<unsigned char[]> fragment(FileUtils::getInstance()->getFileData(fragmentFile.c_str(), "rb", &size));
  if (!vertex || !fragment) {
    // When both files are missing, the vertex file is the one named.
    log("GLProgram: cannot read shader %s", (vertex ? fragmentFile : vertexFile).c_str());
    return false;
  }
  return initWithVertexShaderByteArray(reinterpret_cast<const char*>(vertex.get()),
                                       reinterpret_cast<const char*>(fragment.get()));
}

// Leaves the new shader's name in *shader even when compiling fails; the caller's reset deletes
// it. The log is kept on success too, as it may hold warnings.
bool GLProgram::compileShader(GLuint* shader, GLenum type, const char* source, std::string& logOut) {
  *shader = glCreateShader(type);
  if (!*shader) {
    logOut = "glCreateShader failed";
    return false;
  }
  glShaderSource(*shader, 1, &source, nullptr);
  glCompileShader(*shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
  logOut = infoLog(*shader, false);
  if (ok != GL_TRUE && logOut.empty()) logOut = "no compiler log";
  return ok == GL_TRUE;
}

// Call between init and link: GL applies a binding at the next link, so a later one changes
// nothing until then. Does nothing when there is no program.
void GLProgram::addAttribute(const char* name, GLuint index) {
  if (program_) glBindAttribLocation(program_, index, name);
}

bool GLProgram::link() {
  if (!program_) {
    log("GLProgram: nothing to link");
    return false;
  }
  glLinkProgram(program_);
  GLint ok = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  // Read before the failure path below, where reset deletes the program that holds the log.
  programLog_ = infoLog(program_, true);
  // The shaders are still attached, so GL only marks them for deletion and frees them along with
  // the program.
  deleteShaders();
  if (ok != GL_TRUE) {
    log("GLProgram: link failed: %s", programLog_.empty() ? "no linker log" : programLog_.c_str());
    reset();
    return false;
  }
  return true;
}

void GLProgram::use() { GLStateCache::useProgram(program_); }

// Needs a linked program. A uniform the shaders don't use gets -1, and GL ignores later writes to
// it. The sampler units are stored in the program itself, so setting them once after each link is
// enough.
void GLProgram::updateUniforms() {
  for (int i = 0; i < kUniformCount; ++i) uniforms_[i] = getUniformLocationForName(kUniformNames[i]);
  use();
  setUniformLocationWith1i(uniforms_[kUniformSampler], 0);
  setUniformLocationWith1i(uniforms_[kUniformSampler1], 1);
}

GLint GLProgram::getUniformLocationForName(const char* name) const {
  if (!program_ || !name) return -1;
  return glGetUniformLocation(program_, name);
}

// glUniform calls write to the current program, not to a named one, hence the use() here and in
// the other setters.
void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
  use();
  glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWith2i(GLint location, GLint i1, GLint i2) {
  use();
  glUniform2i(location, i1, i2);
}

void GLProgram::setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3) {
  use();
  glUniform3i(location, i1, i2, i3);
}

void GLProgram::setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4) {
  use();
  glUniform4i(location, i1, i2, i3, i4);
}

// In the array setters count is the number of vectors, not of values: a count of 3 reads 6 ints
// here.
void GLProgram::setUniformLocationWith2iv(GLint location, const GLint* ints, GLsizei count) {
  use();
  glUniform2iv(location, count, ints);
}

void GLProgram::setUniformLocationWith3iv(GLint location, const GLint* ints, GLsizei count) {
  use();
  glUniform3iv(location, count, ints);
}

void GLProgram::setUniformLocationWith4iv(GLint location, const GLint* ints, GLsizei count) {
  use();
  glUniform4iv(location, count, ints);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
  use();
  glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
  use();
  glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
  use();
  glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
  use();
  glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* floats, GLsizei count) {
  use();
  glUniform2fv(location, count, floats);
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats, GLsizei count) {
  use();
  glUniform3fv(location, count, floats);
}

// A count of 2 reads 8 floats.
void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, GLsizei count) {
  use();
  glUniform4fv(location, count, floats);
}

// GL ES 2.0 accepts only GL_FALSE for transpose, so the matrices must be column-major, 16 floats
// each.
void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, GLsizei count) {
  use();
  glUniformMatrix4fv(location, count, GL_FALSE, matrices);
}

// Makes three uploads; those the shader has no uniform for fall on location -1 and are dropped.
void GLProgram::setUniformsForBuiltins(const Mat4& projection, const Mat4& modelView) {
  setUniformLocationWithMatrix4fv(uniforms_[kUniformPMatrix], projection.m, 1);
  setUniformLocationWithMatrix4fv(uniforms_[kUniformMVMatrix], modelView.m, 1);
  setUniformForMVPMatrix(projection * modelView);
}

// Before updateUniforms has run, the location is -1 and the matrix is silently ignored.
void GLProgram::setUniformForMVPMatrix(const Mat4& mvp) {
  setUniformLocationWithMatrix4fv(uniforms_[kUniformMVPMatrix], mvp.m, 1);
}

// The names are zeroed even when not deleted, because those of a former context are of no more
// use. A second call therefore does nothing.
void GLProgram::deleteShaders() {
  if (ownsNames()) {
    if (vertexShader_) glDeleteShader(vertexShader_);
    if (fragmentShader_) glDeleteShader(fragmentShader_);
  }
  vertexShader_ = fragmentShader_ = 0;
}

// Can be called repeatedly. The logs are left alone so that a failed build can still be examined.
void GLProgram::reset() {
  deleteShaders();
  // Deleted through the cache so that it forgets the number; GL may give the same one to a later
  // program.
  if (program_ && ownsNames()) GLStateCache::deleteProgram(program_);
  program_ = 0;
  for (GLint& u : uniforms_) u = -1;
}

}  // namespace engine
