/*
 * Draws coloured quads on a real GL ES context and compares pixels read back from the frame, to
 * check the state cache, the shader cache and the drawing helpers together. A typical case clears
 * the frame, sets blending through GLStateCache, draws one quad and looks at one pixel. The pixels
 * show whether the cached state agrees with what GL really does, and the counters and log lines
 * show what the cache skipped or replaced. The remaining cases cover how programs are built, fail
 * to build, are replaced and are rebuilt, and what happens with no context at all.
 */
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

// The quads lie in the same units as the frame's pixels, so a test can work out by hand which
// pixel a corner falls on.
class DrawTest : public kvtest::GLTest {
 protected:
  // Node space is the frame's pixels, origin bottom-left.
  Mat4 projection() const { return Mat4::orthographic(0, kWidth, 0, kHeight, -1, 1); }

  void clear(float r, float g, float b, float a) {
    // A clear is not affected by blending, so it gives a known frame whatever blend state the
    // previous draw left.
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  void quad(float x0, float y0, float x1, float y1, const std::array<float, 4>& c) {
    // The corners go bottom-left, bottom-right, top-left, top-right, and the one colour is
    // repeated for each, as the helper takes a colour per vertex.
    const float vertices[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    float rgba[16];
    for (int v = 0; v < 4; ++v)
      for (int i = 0; i < 4; ++i) rgba[v * 4 + i] = c[i];
    engine::drawSolidQuad(projection(), vertices, rgba);
  }
};

::testing::AssertionResult near(const Pixel& got, const Pixel& want) {
  for (int i = 0; i < 4; ++i) {
    // One step of difference is allowed because rounding is left to the driver: 0.5 x 255 is 127.5
    // and may come back as 127 or 128.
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
  // With the factors ONE and ZERO the colour arrives unmixed, alpha included: 0.2 x 255 = 51 and
  // 0.8 x 255 = 204. The other two probes lie above and to the right of the quad and still show
  // the clear colour.
  EXPECT_TRUE(near(gl.pixelAt(5, 60), {51, 102, 153, 204}));
  EXPECT_TRUE(near(gl.pixelAt(5, 3), {0, 0, 0, 255}));
  EXPECT_TRUE(near(gl.pixelAt(60, 60), {0, 0, 0, 255}));
  EXPECT_EQ(GLStateCache::getDrawCalls(), 1u);
}

TEST_F(DrawTest, BlendFunctionsMixWithTheFrame) {
  // Red at half alpha is drawn over opaque blue. In the alpha row red gives 255 x 0.5 = 128, blue
  // keeps 127, and the alpha is 0.5 x 0.5 + 1 x 0.5 = 0.75, or 191. For the saturate source row
  // the colour factor is min(0.5, 1 - 1) = 0 while the alpha factor is 1, so the colour goes black
  // and the alpha is 128.
  const struct {
    const char* name;
    GLenum src, dst;
    Pixel want;
  } cases[] = {
      {"replace", GL_ONE, GL_ZERO, {255, 0, 0, 128}},
      {"alpha", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, {128, 0, 127, 191}},
      {"premultiplied", GL_ONE, GL_ONE_MINUS_SRC_ALPHA, {255, 0, 127, 255}},
      {"additive", GL_ONE, GL_ONE, {255, 0, 255, 255}},
      // GL ES 2.0 refuses it as a destination factor; it blends as GL_ONE_MINUS_SRC_ALPHA instead.
      {"saturate destination", GL_SRC_ALPHA, GL_SRC_ALPHA_SATURATE, {128, 0, 127, 191}},
      {"saturate destination again", GL_ONE, GL_SRC_ALPHA_SATURATE, {255, 0, 127, 255}},
      // As a source factor it is valid, and stays.
      {"saturate source", GL_SRC_ALPHA_SATURATE, GL_ZERO, {0, 0, 0, 128}},
  };
  for (const auto& c : cases) {
    clear(0, 0, 1, 1);
    GLStateCache::blendFunc(c.src, c.dst);
    quad(0, 0, kWidth, kHeight, {1, 0, 0, 0.5f});
    EXPECT_TRUE(near(gl.pixelAt(32, 32), c.want)) << c.name;
    // GL would answer a factor it does not accept with an error, so a clean result shows that the
    // cache replaced the factor before GL saw it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
  }
  int saturateLines = 0;
  for (const std::string& line : log.texts()) saturateLines += line.find("GL_SRC_ALPHA_SATURATE") != std::string::npos;
  // Two rows use the factor as a destination, but the replacement is logged once. The row that
  // uses it as a source adds no line.
  EXPECT_EQ(saturateLines, 1);
}

TEST_F(DrawTest, StateCacheSkipsRedundantChangesAndCounts) {
  engine::GLProgram* program = engine::ShaderCache::sharedShaderCache()->programForKey(engine::kShaderPositionColor);
  ASSERT_NE(program, nullptr);
  // The counters are reset after the program has been fetched, so that state changed while
  // building it is not counted.
  GLStateCache::resetCounters();
  GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  GLStateCache::useProgram(program->getProgram());
  GLStateCache::useProgram(program->getProgram());
  GLStateCache::bindTexture2D(0);
  // One change for the blend factors and one for the program. The repeated calls are skipped, and
  // so is binding texture 0, which is what the unit holds already.
  EXPECT_EQ(GLStateCache::getStateChanges(), 2u);
  GLint current = 0;
  // Asks GL rather than the cache, since a cache that skipped too much would still report what it
  // was told.
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLuint>(current), program->getProgram());
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLStateCache::blendFunc(GL_ONE, GL_ZERO);
  // ONE and ZERO simply replace the frame's colour, so the cache turns blending off for them.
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
    // A location of -1 would mean that the linked program has no such uniform, and its vertices
    // could not be projected.
    EXPECT_NE(program->getUniformLocation(engine::kUniformMVPMatrix), -1) << key;
  }
  EXPECT_EQ(cache->programForKey("NoSuchProgram"), nullptr);

  // Rebuilding (after a context came back) keeps the objects and gives them working programs.
  engine::GLProgram* before = cache->programForKey(engine::kShaderPositionColor);
  EXPECT_TRUE(cache->reloadDefaultShaders());
  // The same object must come back after the reload, because code that drew with it earlier may
  // still hold the pointer. The draw below shows that its new GL program works.
  EXPECT_EQ(cache->programForKey(engine::kShaderPositionColor), before);
  clear(0, 0, 0, 1);
  GLStateCache::blendFunc(GL_ONE, GL_ZERO);
  quad(0, 0, kWidth, kHeight, {0, 1, 0, 1});
  EXPECT_TRUE(near(gl.pixelAt(1, 1), {0, 255, 0, 255}));
}

// The cache holds one reference to each program it stores and drops it on replacement. first goes
// from 1 to 2 and back to 1. second has its creator's reference, the extra retain and the cache's,
// which makes 3, so looking it up adds none. The releases at the end give up the references the
// test owns and leave the cache its own.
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

// A pair of shader sources that cannot become a program. name also selects which of the three logs
// the test expects to be filled, so a new row has to reuse vertex, fragment or link.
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
  // Linking is tried only if the earlier step succeeded, so whichever step fails has to leave
  // program 0 and exactly one log line.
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

// Each of these two shaders is valid by itself. The fragment shader uses a varying that the vertex
// shader does not declare, which shows when the two are linked.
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
  // The attribute has to be tied to its index before the link, because GL applies such bindings
  // when a program is linked.
  program.addAttribute(engine::GLProgram::kAttributeNamePosition, engine::kVertexAttribPosition);
  EXPECT_TRUE(program.link());
  // The vertex file exists and the fragment file does not, so the log must name the one that could
  // not be read.
  EXPECT_FALSE(program.initWithVertexShaderFilename(vertex, env.writablePath() + "shaders/missing.fsh"));
  EXPECT_TRUE(log.contains("GLProgram: cannot read shader " + env.writablePath() + "shaders/missing.fsh"));
}

// Not a GLTest, so no context is opened. The lookup returns null and the draw returns, each with a
// log line and without a crash.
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

// The frame starts at (64, 128, 191, 255); the quad brings (128, 64, 255, 255).
struct BlendCase {
  const char* name;
  GLenum src, dst, equation;
  Pixel want;
};

// The equations work per channel on the quad and the frame. Subtract takes the frame from the
// quad: 128 - 64 = 64 in red, while 64 - 128 in green is clamped to 0. Reverse subtract swaps the
// two, so green is the channel that survives with 64. Equal alphas cancel to 0 in both.
const BlendCase kBlendCases[] = {
    {"add", GL_ONE, GL_ONE, GL_FUNC_ADD, {191, 191, 255, 255}},
    {"subtract", GL_ONE, GL_ONE, GL_FUNC_SUBTRACT, {64, 0, 64, 0}},
    {"reverse subtract", GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, {0, 64, 0, 0}},
    {"min", GL_ONE, GL_ONE, engine::kBlendEquationMin, {64, 64, 191, 255}},
    {"max", GL_ONE, GL_ONE, engine::kBlendEquationMax, {128, 128, 255, 255}},
    // The factors that alone turn blending off must not with MIN: it ignores them.
    {"min with replace factors", GL_ONE, GL_ZERO, engine::kBlendEquationMin, {64, 64, 191, 255}},
    {"unknown equation is add", GL_ONE, GL_ONE, 0x1234, {191, 191, 255, 255}},
};

class BlendTest : public DrawTest {
 protected:
  // Clearing on each call means the pixel depends on this one quad and not on the draws before it.
  Pixel drawWith(GLenum src, GLenum dst, GLenum equation) {
    clear(0.25f, 0.5f, 0.75f, 1.f);
    GLStateCache::blendFunc(src, dst, equation);
    quad(0, 0, kWidth, kHeight, {0.5f, 0.25f, 1.f, 1.f});
    return gl.pixelAt(32, 32);
  }
};

TEST_F(BlendTest, EquationsMixAsGLDefinesThem) {
  // Without MIN and MAX the cache would fall back to ADD and their rows would fail for a reason
  // that has nothing to do with the table.
  ASSERT_TRUE(GLStateCache::supportsBlendMinMax());
  for (const BlendCase& c : kBlendCases) {
    EXPECT_TRUE(near(drawWith(c.src, c.dst, c.equation), c.want)) << c.name;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
  }
  EXPECT_TRUE(log.has("GLStateCache: unknown blend equation 0x1234; using ADD"));
}

// Calling blendFunc without an equation means ADD, whatever was set before.
TEST_F(BlendTest, AnEquationHoldsOnlyForTheCallThatSetIt) {
  const struct {
    const char* name;
    GLenum first, src, dst;
    Pixel want;
  } cases[] = {
      {"after min, plain factors add", engine::kBlendEquationMin, GL_ONE, GL_ONE, {191, 191, 255, 255}},
      {"after subtract, plain factors add", GL_FUNC_SUBTRACT, GL_ONE, GL_ONE, {191, 191, 255, 255}},
      {"after max, replace turns blending off", engine::kBlendEquationMax, GL_ONE, GL_ZERO, {128, 64, 255, 255}},
  };
  for (const auto& c : cases) {
    // Two rows then repeat the factors ONE and ONE, so a cache that compared the factors alone
    // would skip the second call and keep the old equation.
    drawWith(GL_ONE, GL_ONE, c.first);
    clear(0.25f, 0.5f, 0.75f, 1.f);
    GLStateCache::blendFunc(c.src, c.dst);
    quad(0, 0, kWidth, kHeight, {0.5f, 0.25f, 1.f, 1.f});
    EXPECT_TRUE(near(gl.pixelAt(32, 32), c.want)) << c.name;
  }
}

// The list is split at spaces as GL writes it, so a longer name that begins or ends with the
// wanted one does not count. The row with both names shows that the search goes on after such a
// near miss. An empty or null list means no support.
TEST(ExtensionList, BlendMinMaxIsFoundOnlyAsAWholeName) {
  const struct {
    const char* list;
    bool want;
  } cases[] = {
      {"GL_EXT_blend_minmax", true},
      {"GL_OES_a GL_EXT_blend_minmax GL_OES_b", true},
      {"GL_OES_a GL_EXT_blend_minmax", true},
      {"GL_EXT_blend_minmax_factor", false},
      {"GL_XGL_EXT_blend_minmax", false},
      {"GL_EXT_blend_minmax_x GL_EXT_blend_minmax", true},
      {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    GLStateCache::useExtensions(c.list);
    EXPECT_EQ(GLStateCache::supportsBlendMinMax(), c.want) << (c.list ? c.list : "null");
  }
}

// Mesa always offers the extension (it cannot be hidden), so the test hands the cache a driver's
// list without it and draws on the real context.
class NoMinMaxTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    // The list includes a longer name that starts with the extension's, so a search by prefix
    // would wrongly report support.
    GLStateCache::useExtensions("GL_OES_rgb8_rgba8 GL_EXT_blend_minmax_factor");
  }
};

TEST_F(NoMinMaxTest, MinAndMaxFallBackToAddLoggedOnce) {
  ASSERT_FALSE(GLStateCache::supportsBlendMinMax());
  for (GLenum equation : {engine::kBlendEquationMin, engine::kBlendEquationMax}) {
    clear(0.25f, 0.5f, 0.75f, 1.f);
    GLStateCache::blendFunc(GL_ONE, GL_ONE, equation);
    quad(0, 0, kWidth, kHeight, {0.5f, 0.25f, 1.f, 1.f});
    EXPECT_TRUE(near(gl.pixelAt(32, 32), {191, 191, 255, 255})) << equation;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << equation;
  }
  // The whole log is compared, so MAX must not repeat the line that MIN has already caused.
  EXPECT_EQ(log.texts(), std::vector<std::string>{
                             "GLStateCache: blend equations MIN and MAX need GL_EXT_blend_minmax; using ADD"});
}

TEST_F(DrawTest, TexturesBindToUnitsZeroAndOne) {
  GLuint names[2] = {GLStateCache::genTexture(), GLStateCache::genTexture()};
  EXPECT_EQ(GLStateCache::getTexturesResident(), 2u);
  // Unit 1 is bound first on purpose: bindTexture2D then has to switch back to unit 0, or names[0]
  // would replace names[1] on unit 1.
  GLStateCache::bindTexture2DN(1, names[1]);
  GLStateCache::bindTexture2D(names[0]);
  GLint bound[2] = {};
  for (GLint unit = 0; unit < 2; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound[unit]);
  }
  EXPECT_EQ(static_cast<GLuint>(bound[0]), names[0]);
  EXPECT_EQ(static_cast<GLuint>(bound[1]), names[1]);
  GLStateCache::bindTexture2DN(2, names[0]);
  EXPECT_TRUE(log.has("GLStateCache: texture unit 2 refused; units 0 and 1 are cached"));
  for (GLuint name : names) GLStateCache::deleteTexture(name);
  EXPECT_EQ(GLStateCache::getTexturesResident(), 0u);
}

TEST_F(DrawTest, RegisteredProgramsBuildAndRebuildWithTheBuiltIns) {
  const char* fragment = "precision mediump float; varying vec4 v_fragmentColor; uniform vec4 u_tint;"
                         "void main() { gl_FragColor = u_tint; }";
  // Registration hands over the sources under a name, and the cache then serves the program like a
  // built-in one. A name can be taken once, and the names of the built-ins count as taken.
  ASSERT_TRUE(engine::ShaderCache::registerProgram("TestTint", engine::kShaderPositionColorVert, fragment));
  engine::ShaderCache* cache = engine::ShaderCache::sharedShaderCache();
  engine::GLProgram* program = cache->programForKey("TestTint");
  ASSERT_NE(program, nullptr);
  EXPECT_FALSE(engine::ShaderCache::registerProgram("TestTint", engine::kShaderPositionColorVert, fragment));
  EXPECT_TRUE(log.has("ShaderCache: program TestTint is registered already"));
  EXPECT_FALSE(engine::ShaderCache::registerProgram(engine::kShaderPositionColor, engine::kShaderPositionColorVert,
                                                    fragment));

  ASSERT_TRUE(cache->reloadDefaultShaders());
  ASSERT_EQ(cache->programForKey("TestTint"), program);
  clear(0, 0, 0, 1);
  GLStateCache::blendFunc(GL_ONE, GL_ZERO);
  // drawColorQuad is given neither a program nor a matrix, so both are set here. This comes after
  // the reload because a newly linked program starts with its uniforms at zero. The vertex colours
  // are all zero and the shader ignores them, so the green can come from u_tint alone.
  program->use();
  program->setUniformForMVPMatrix(projection());
  program->setUniformLocationWith4f(program->getUniformLocationForName("u_tint"), 0, 1, 0, 1);
  const float vertices[8] = {0, 0, kWidth, 0, 0, kHeight, kWidth, kHeight};
  const float rgba[16] = {};
  engine::drawColorQuad(vertices, rgba);
  EXPECT_TRUE(near(gl.pixelAt(10, 10), {0, 255, 0, 255}));

  // A new shared cache, as after a purge, builds it again.
  engine::ShaderCache::purgeSharedShaderCache();
  // The registration outlives the cache it was first used with, so it need not be repeated after a
  // purge.
  EXPECT_NE(engine::ShaderCache::sharedShaderCache()->programForKey("TestTint"), nullptr);
}
