#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "engine/gl/GLPrimitives.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/GLView.h"
#include "engine/gl/ShaderCache.h"
#include "engine/gl/Shaders.h"
#include "tests/support/GLContext.h"

using engine::GLStateCache;
using engine::Mat4;

namespace {

using Pixel = kvtest::GLContext::Pixel;

class DrawTest : public kvtest::GLTest {
 protected:
  // Node space is the frame's pixels, origin bottom-left.
  Mat4 projection() const { return Mat4::orthographic(0, kWidth, 0, kHeight, -1, 1); }

  void clear(float r, float g, float b, float a) {
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  void quad(float x0, float y0, float x1, float y1, const std::array<float, 4>& c) {
    const float vertices[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    float rgba[16];
    for (int v = 0; v < 4; ++v)
      for (int i = 0; i < 4; ++i) rgba[v * 4 + i] = c[i];
    engine::drawSolidQuad(projection(), vertices, rgba);
  }
};

::testing::AssertionResult near(const Pixel& got, const Pixel& want) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(got[i] - want[i]) > 1) {
      return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(got) << ", want "
                                           << ::testing::PrintToString(want) << " (within 1)";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(DrawTest, SolidQuadLandsWhereItWasDrawnWithItsColour) {
  clear(0, 0, 0, 1);
  GLStateCache::blendFunc(GL_ONE, GL_ZERO);
  // Bottom-left quarter of the frame; rows come back top first, so it shows in the lower rows.
  quad(0, 0, 32, 32, {0.2f, 0.4f, 0.6f, 0.8f});
  gl.view()->swapBuffers();
  EXPECT_TRUE(near(gl.pixelAt(5, 60), {51, 102, 153, 204}));
  EXPECT_TRUE(near(gl.pixelAt(5, 3), {0, 0, 0, 255}));
  EXPECT_TRUE(near(gl.pixelAt(60, 60), {0, 0, 0, 255}));
  EXPECT_EQ(GLStateCache::getDrawCalls(), 1u);
}

TEST_F(DrawTest, BlendFunctionsMixWithTheFrame) {
  const struct {
    const char* name;
    GLenum src, dst;
    Pixel want;
  } cases[] = {
      {"replace", GL_ONE, GL_ZERO, {255, 0, 0, 128}},
      {"alpha", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, {128, 0, 127, 191}},
      {"premultiplied", GL_ONE, GL_ONE_MINUS_SRC_ALPHA, {255, 0, 127, 255}},
      {"additive", GL_ONE, GL_ONE, {255, 0, 255, 255}},
  };
  for (const auto& c : cases) {
    clear(0, 0, 1, 1);
    GLStateCache::blendFunc(c.src, c.dst);
    quad(0, 0, kWidth, kHeight, {1, 0, 0, 0.5f});
    EXPECT_TRUE(near(gl.pixelAt(32, 32), c.want)) << c.name;
  }
}

TEST_F(DrawTest, StateCacheSkipsRedundantChangesAndCounts) {
  engine::GLProgram* program = engine::ShaderCache::sharedShaderCache()->programForKey(engine::kShaderPositionColor);
  ASSERT_NE(program, nullptr);
  GLStateCache::resetCounters();
  GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  GLStateCache::useProgram(program->getProgram());
  GLStateCache::useProgram(program->getProgram());
  GLStateCache::bindTexture2D(0);
  EXPECT_EQ(GLStateCache::getStateChanges(), 2u);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLuint>(current), program->getProgram());
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLStateCache::blendFunc(GL_ONE, GL_ZERO);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  quad(0, 0, 8, 8, {1, 1, 1, 1});
  quad(0, 0, 8, 8, {1, 1, 1, 1});
  EXPECT_EQ(GLStateCache::getDrawCalls(), 2u);
  GLStateCache::resetCounters();
  EXPECT_EQ(GLStateCache::getDrawCalls(), 0u);
  EXPECT_EQ(GLStateCache::getStateChanges(), 0u);
}

TEST_F(DrawTest, BuiltInProgramsAreCachedByName) {
  engine::ShaderCache* cache = engine::ShaderCache::sharedShaderCache();
  for (const char* key : {engine::kShaderPositionColor, engine::kShaderPositionTextureColor,
                          engine::kShaderPositionTextureColorAlphaTest}) {
    engine::GLProgram* program = cache->programForKey(key);
    ASSERT_NE(program, nullptr) << key;
    EXPECT_NE(program->getProgram(), 0u) << key;
    EXPECT_NE(program->getUniformLocation(engine::GLProgram::kUniformMVPMatrix), -1) << key;
  }
  EXPECT_EQ(cache->programForKey("NoSuchProgram"), nullptr);

  // Rebuilding (after a context came back) keeps the objects and gives them working programs.
  engine::GLProgram* before = cache->programForKey(engine::kShaderPositionColor);
  EXPECT_TRUE(cache->reloadDefaultShaders());
  EXPECT_EQ(cache->programForKey(engine::kShaderPositionColor), before);
  clear(0, 0, 0, 1);
  GLStateCache::blendFunc(GL_ONE, GL_ZERO);
  quad(0, 0, kWidth, kHeight, {0, 1, 0, 1});
  EXPECT_TRUE(near(gl.pixelAt(1, 1), {0, 255, 0, 255}));
}

TEST_F(DrawTest, AddedProgramReplacesTheOneUnderItsKey) {
  engine::ShaderCache* cache = engine::ShaderCache::sharedShaderCache();
  auto* first = new engine::GLProgram();
  auto* second = new engine::GLProgram();
  cache->addProgram(first, "Custom");
  second->retain();
  cache->addProgram(second, "Custom");
  EXPECT_EQ(cache->programForKey("Custom"), second);
  EXPECT_EQ(first->retainCount(), 1u);
  EXPECT_EQ(second->retainCount(), 3u);
  first->release();
  second->release();
  second->release();
}

struct BadProgram {
  const char* name;
  const char* vertex;
  const char* fragment;
  const char* logLine;
};

void PrintTo(const BadProgram& c, std::ostream* out) { *out << c.name; }

class BadProgramTest : public kvtest::GLTest, public ::testing::WithParamInterface<BadProgram> {};

TEST_P(BadProgramTest, FailsWithItsCompilerLog) {
  const BadProgram& c = GetParam();
  engine::GLProgram program;
  bool ok = program.initWithVertexShaderByteArray(c.vertex, c.fragment);
  if (ok) ok = program.link();
  EXPECT_FALSE(ok);
  EXPECT_EQ(program.getProgram(), 0u);
  EXPECT_TRUE(log.contains(c.logLine)) << ::testing::PrintToString(log.texts());
  EXPECT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.texts());
  const std::string& kept = std::string(c.name) == "vertex"     ? program.vertexShaderLog()
                            : std::string(c.name) == "fragment" ? program.fragmentShaderLog()
                                                                : program.programLog();
  EXPECT_FALSE(kept.empty());
}

const char* const kNoVaryingVert = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
const char* const kReadsVaryingFrag =
    "precision mediump float; varying vec4 v_missing; uniform vec4 u_c;"
    "void main() { gl_FragColor = v_missing * u_c; }";

INSTANTIATE_TEST_SUITE_P(
    Stages, BadProgramTest,
    ::testing::Values(
        BadProgram{"vertex", "void main() { gl_Position = undefined_thing; }", engine::kShaderPositionColorFrag,
                   "GLProgram: vertex shader failed to compile: "},
        BadProgram{"fragment", engine::kShaderPositionColorVert, "void main() { gl_FragColor = vec4(1.0) }",
                   "GLProgram: fragment shader failed to compile: "},
        BadProgram{"link", kNoVaryingVert, kReadsVaryingFrag, "GLProgram: link failed: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawTest, ProgramsBuildFromShaderFiles) {
  const std::string vertex = env.writeWritable("shaders/plain.vsh", engine::kShaderPositionColorVert);
  const std::string fragment = env.writeWritable("shaders/plain.fsh", engine::kShaderPositionColorFrag);
  engine::GLProgram program;
  ASSERT_TRUE(program.initWithVertexShaderFilename(vertex, fragment));
  program.addAttribute(engine::GLProgram::kAttributeNamePosition, engine::kVertexAttribPosition);
  EXPECT_TRUE(program.link());
  EXPECT_FALSE(program.initWithVertexShaderFilename(vertex, env.writablePath() + "shaders/missing.fsh"));
  EXPECT_TRUE(log.contains("GLProgram: cannot read shader " + env.writablePath() + "shaders/missing.fsh"));
}

TEST(NoContextTest, ProgramsAndDrawingFailCleanly) {
  kvtest::LogCapture log;
  engine::ShaderCache* cache = engine::ShaderCache::sharedShaderCache();
  EXPECT_EQ(cache->programForKey(engine::kShaderPositionColor), nullptr);
  EXPECT_TRUE(log.contains("no current GL context"));
  const float vertices[8] = {};
  const float rgba[16] = {};
  engine::drawSolidQuad(Mat4::identity(), vertices, rgba);
  EXPECT_TRUE(log.contains("engine/gl/GLPrimitives function:drawSolidQuad"));
  engine::GLView::purgeSharedOpenGLView();
}

}  // namespace
