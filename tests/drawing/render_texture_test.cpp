/*
 * Draws solid rectangles into off-screen textures and checks where they land, both on the frame
 * and in the bytes read back from the texture. Drawing goes between begin or beginWithClear and
 * end; in that span the bound framebuffer, viewport and projection belong to the texture, and end
 * has to hand back what was set before. Several tests therefore save the framebuffer and the
 * model-view depth first and compare them after nested, unpaired or interrupted drawing. Positions
 * count from the bottom left, while read-back rows come top first, so texel turns the row over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/gl/GLStateCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "tests/sprites/SpriteFixture.h"

namespace {

using engine::Color4B;
using engine::Director;
using engine::LayerColor;
using engine::RenderTexture;
using spritetest::kBlue;
using spritetest::kGreen;
using spritetest::kRed;
using spritetest::near;
using spritetest::Pixel;

constexpr Pixel kBlack{0, 0, 0, 255};

struct Format {
  const char* name;
  engine::Texture2DPixelFormat format;
};
// FormatsKeepWhatTheyCanHold picks entries by index, 0 for RGBA8888 and 1 for RGB565, so
// reordering them would break its expected values.
const Format kFormats[] = {{"RGBA8888", engine::kTexture2DPixelFormatRGBA8888},
                           {"RGB565", engine::kTexture2DPixelFormatRGB565}};

class RenderTextureTest : public spritetest::SpriteTest {
 protected:
  // A solid rectangle drawn where the current projection and model-view put it.
  static void paint(float x, float y, float w, float h, const Color4B& c) {
    // The layer never joins the scene: visit() draws it at once into whatever is bound, so paint
    // reaches a texture only between that texture's begin and end.
    LayerColor* layer = LayerColor::create(c, w, h);
    layer->setPosition(x, y);
    layer->visit();
  }
  // The frame's own framebuffer (the headless view draws into one).
  static GLint boundFramebuffer() {
    // Reads whatever is bound at the moment of the call, a texture's framebuffer included, so
    // tests take the value before begin. They compare against it and not against 0, which need not
    // be the frame's framebuffer.
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    return framebuffer;
  }
  // Texture pixel at x from the left and y from the bottom.
  static Pixel texel(const std::vector<unsigned char>& rgba, int width, int height, int x, int y) {
    // In a 32 x 16 picture, x 1 and y 1 give row 16 - 1 - 1 = 14, pixel 14 * 32 + 1 = 449, byte
    // 1796. Nothing checks bounds: width and height must be those of the texture that was read.
    const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

TEST_F(RenderTextureTest, DrawnPictureShowsUprightCentredOnTheNode) {
  for (const Format& f : kFormats) {
    RenderTexture* target = RenderTexture::create(32, 16, f.format);
    ASSERT_NE(target, nullptr) << f.name;
    target->beginWithClear(0, 0, 1, 1);
    paint(0, 0, 8, 4, Color4B(255, 0, 0, 255));    // bottom-left corner
    paint(24, 12, 8, 4, Color4B(0, 255, 0, 255));  // top-right corner
    target->end();
    target->setPosition(32, 32);
    scene->addChild(target);
    frame();
    // Centred on (32, 32), the 32 x 16 picture covers x 16 to 48 and y 24 to 40. Red then fills x
    // 16 to 24, y 24 to 28, and green x 40 to 48, y 36 to 40. An upside-down picture would put red
    // at (17, 38), where blue is wanted.
    const struct {
      int x, y;
      Pixel want;
    } probes[] = {
        {17, 25, kRed}, {22, 27, kRed}, {46, 38, kGreen}, {41, 36, kGreen}, {32, 32, kBlue},
        {17, 38, kBlue}, {46, 25, kBlue}, {15, 32, kBlack}, {48, 32, kBlack}, {32, 22, kBlack}, {32, 41, kBlack},
    };
    for (const auto& p : probes) EXPECT_TRUE(near(pixel(p.x, p.y), p.want)) << f.name << " at " << p.x << "," << p.y;

    std::vector<unsigned char> rgba;
    ASSERT_TRUE(target->readPixels(rgba)) << f.name;
    EXPECT_TRUE(near(texel(rgba, 32, 16, 1, 1), kRed)) << f.name << ": read rows come top first";
    EXPECT_TRUE(near(texel(rgba, 32, 16, 30, 14), kGreen)) << f.name;

    // clear replaces everything drawn so far.
    target->clear(1, 0, 0, 1);
    ASSERT_TRUE(target->readPixels(rgba)) << f.name;
    EXPECT_TRUE(near(texel(rgba, 32, 16, 30, 14), kRed)) << f.name;
    // The clear above ran outside any begin and end, so it must not leave the texture open.
    EXPECT_FALSE(target->isDrawing());
    // The next format's texture takes the same place in the same scene, where this one would
    // otherwise still be drawn.
    target->removeFromParent();
  }
}

TEST_F(RenderTextureTest, FormatsKeepWhatTheyCanHold) {
  // Half intensity falls between steps in RGB565: 0.5 * 31 = 15.5 goes up to 16, and 16 * 255 / 31
  // is about 132; with six bits 31.5 goes up to 32, and 32 * 255 / 63 is about 130.
  const struct {
    Format format;
    float clear[4];
    Pixel want;
  } cases[] = {
      {kFormats[0], {1, 0, 0, 0.5f}, {255, 0, 0, 128}},
      {kFormats[1], {1, 0, 0, 0.5f}, {255, 0, 0, 255}},  // no alpha bits: read back opaque
      {kFormats[1], {0.5f, 0.5f, 0.5f, 1}, {132, 130, 132, 255}},  // 5-6-5 steps
  };
  for (const auto& c : cases) {
    RenderTexture* target = RenderTexture::create(4, 4, c.format.format);
    ASSERT_NE(target, nullptr);
    target->beginWithClear(c.clear[0], c.clear[1], c.clear[2], c.clear[3]);
    target->end();
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(target->readPixels(rgba));
    EXPECT_TRUE(near(texel(rgba, 4, 4, 2, 2), c.want, 4)) << c.format.name;
  }
}

TEST_F(RenderTextureTest, NestedTexturesRestoreWhatTheOuterOneSet) {
  RenderTexture* outer = RenderTexture::create(32, 32);
  RenderTexture* inner = RenderTexture::create(8, 8);
  ASSERT_TRUE(outer && inner);
  // This 3 x 4 box must not cut what the textures draw (the red probe at (14, 14) lies outside
  // it), yet both the box and the switch must be back after the last end.
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 2, 3, 4);
  const engine::Mat4 frameProjection = Director::getInstance()->getProjectionMatrix();
  const size_t depth = Director::getInstance()->getModelViewStack().depth();
  const GLint frameBuffer = boundFramebuffer();

  outer->beginWithClear(0, 0, 0, 1);
  paint(0, 0, 16, 16, Color4B(255, 0, 0, 255));
  // Begun while outer is still open, so the state inner's end has to give back is outer's and not
  // the frame's.
  inner->beginWithClear(0, 0, 1, 1);
  paint(4, 4, 4, 4, Color4B(0, 255, 0, 255));
  inner->end();
  // Back in the outer texture, with its 32-point projection and viewport.
  paint(16, 16, 16, 16, Color4B(0, 0, 255, 255));
  outer->end();

  GLint scissor[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{1, 2, 3, 4}));
  // The test's own scissor goes off here so that it cannot carry over into the full-viewport check
  // at the end.
  glDisable(GL_SCISSOR_TEST);
  EXPECT_EQ(boundFramebuffer(), frameBuffer);
  EXPECT_TRUE(Director::getInstance()->getProjectionMatrix() == frameProjection);
  EXPECT_EQ(Director::getInstance()->getModelViewStack().depth(), depth);

  std::vector<unsigned char> rgba;
  ASSERT_TRUE(outer->readPixels(rgba));
  const struct {
    int x, y;
    Pixel want;
  } outerProbes[] = {{1, 1, kRed}, {14, 14, kRed}, {17, 17, kBlue}, {30, 30, kBlue}, {20, 5, kBlack}, {5, 20, kBlack}};
  for (const auto& p : outerProbes) EXPECT_TRUE(near(texel(rgba, 32, 32, p.x, p.y), p.want)) << p.x << "," << p.y;
  ASSERT_TRUE(inner->readPixels(rgba));
  EXPECT_TRUE(near(texel(rgba, 8, 8, 1, 1), kBlue));
  EXPECT_TRUE(near(texel(rgba, 8, 8, 6, 6), kGreen));

  // The frame draws to the screen over its whole viewport afterwards.
  LayerColor* full = LayerColor::create(Color4B(0, 255, 0, 255), 64, 64);
  scene->addChild(full);
  frame();
  EXPECT_TRUE(near(pixel(62, 62), kGreen));
}

TEST_F(RenderTextureTest, StencilClipsInsideATextureWithDepthStencil) {
  RenderTexture* target = RenderTexture::create(16, 16, engine::kTexture2DPixelFormatRGBA8888,
                                                engine::kRenderTextureDepthStencil);
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->hasDepthStencil());
  // Stencil starts at 0 everywhere, so only pixels marked with 1 below can pass the later GL_EQUAL
  // test.
  target->beginWithClear(0, 0, 0, 1, 1.f, 0);
  // Mark the left half in the stencil only, then fill everything where the mark is.
  glEnable(GL_STENCIL_TEST);
  // GL_ALWAYS with GL_REPLACE writes the reference value 1 under each pixel painted, here the left
  // 8 columns; the colour mask keeps the white itself out of the picture.
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  paint(0, 0, 8, 16, Color4B(255, 255, 255, 255));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // From here a pixel passes only where the stencil holds 1, and GL_KEEP leaves the marks alone.
  // The 16-wide red fill shows at x 2, while x 13 keeps the black clear.
  glStencilFunc(GL_EQUAL, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  paint(0, 0, 16, 16, Color4B(255, 0, 0, 255));
  glDisable(GL_STENCIL_TEST);
  target->end();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  std::vector<unsigned char> rgba;
  ASSERT_TRUE(target->readPixels(rgba));
  EXPECT_TRUE(near(texel(rgba, 16, 16, 2, 8), kRed));
  EXPECT_TRUE(near(texel(rgba, 16, 16, 13, 8), kBlack));
}

TEST_F(RenderTextureTest, RefusedAsksLogAndChangeNothing) {
  // The format is a plain int so that the table can hold 7 and cast it at the call. The size lines
  // stop before the upper limit, which keeps the test independent of its value.
  const struct {
    int w, h;
    int format;
    GLenum depthStencil;
    const char* line;
  } cases[] = {
      {0, 8, 0, 0, "RenderTexture: 0x8 refused (sides 1 to "},
      {8, -1, 0, 0, "RenderTexture: 8x-1 refused (sides 1 to "},
      {1 << 20, 8, 0, 0, "RenderTexture: 1048576x8 refused (sides 1 to "},
      {8, 8, 7, 0, "RenderTexture: pixel format 7 refused (RGBA8888 or RGB565)"},
      {8, 8, 0, 0x1234, "RenderTexture: depth-stencil format 0x1234 refused"},
  };
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(RenderTexture::create(c.w, c.h, static_cast<engine::Texture2DPixelFormat>(c.format), c.depthStencil),
              nullptr)
        << c.line;
    EXPECT_TRUE(log.contains(c.line)) << ::testing::PrintToString(log.texts());
  }

  RenderTexture* target = RenderTexture::create(8, 8);
  ASSERT_NE(target, nullptr);
  const GLint frameBuffer = boundFramebuffer();
  log.clear();
  target->end();
  EXPECT_TRUE(log.has("RenderTexture: end without begin"));
  EXPECT_EQ(Director::getInstance()->getModelViewStack().depth(), 1u);
  target->begin();
  // The refused second begin must save nothing, so that the single end below restores everything.
  // Had it pushed a matrix as well, the depth would end at 2.
  target->begin();
  EXPECT_TRUE(log.has("RenderTexture: begin while already drawing into it"));
  target->end();
  EXPECT_EQ(boundFramebuffer(), frameBuffer);
  EXPECT_EQ(Director::getInstance()->getModelViewStack().depth(), 1u);
}

TEST_F(RenderTextureTest, DroppedWhileDrawingGivesTheFrameBack) {
  RenderTexture* target = RenderTexture::create(8, 8);
  ASSERT_NE(target, nullptr);
  // Counted after create, so the target's own texture is included and its destruction shows as one
  // less.
  const unsigned int resident = engine::GLStateCache::getTexturesResident();
  const GLint frameBuffer = boundFramebuffer();
  // Once the pool is drained this retain is the last reference, so the release after begin
  // destroys the target in mid-drawing and its destruction has to undo begin. Without the drain
  // the pool would keep the target alive.
  target->retain();
  engine::PoolManager::sharedPoolManager()->drain();
  target->begin();
  target->release();
  EXPECT_EQ(boundFramebuffer(), frameBuffer);
  EXPECT_EQ(Director::getInstance()->getModelViewStack().depth(), 1u);
  EXPECT_EQ(engine::GLStateCache::getTexturesResident(), resident - 1);
}

// A plain TEST, so no fixture has opened a GL context or will tidy up; the test purges the
// director itself.
TEST(RenderTextureWithoutContext, IsRefused) {
  kvtest::LogCapture log;
  EXPECT_EQ(RenderTexture::create(8, 8), nullptr);
  EXPECT_TRUE(log.has("RenderTexture: no GL context to draw into"));
  Director::purgeDirector();
}

TEST_F(RenderTextureTest, TexturesLeftDrawingAreEndedInOrder) {
  RenderTexture* outer = RenderTexture::create(16, 16);
  RenderTexture* inner = RenderTexture::create(8, 8);
  ASSERT_TRUE(outer && inner);
  inner->retain();  // past the frame's pool
  const GLint frameBuffer = boundFramebuffer();
  const size_t depth = Director::getInstance()->getModelViewStack().depth();

  // Ending the outer one first ends the inner one before it, so both restores still nest.
  outer->begin();
  inner->begin();
  outer->end();
  EXPECT_FALSE(inner->isDrawing());
  EXPECT_TRUE(log.has("RenderTexture: an inner texture was still drawing; ended"));
  EXPECT_EQ(boundFramebuffer(), frameBuffer);
  EXPECT_EQ(Director::getInstance()->getModelViewStack().depth(), depth);

  // A frame step that begins one and never ends it (a script's mistake) still reaches the screen.
  log.clear();
  scene->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 64, 64));
  // Interval 0 runs the callback on each frame, so it is unscheduled right after the one frame it
  // is needed for. The green layer has to reach the screen and not inner, which must keep its red
  // clear.
  const unsigned int entry = Director::getInstance()->getScheduler()->scheduleScriptFunc(
      [inner](float) { inner->beginWithClear(1, 0, 0, 1); }, 0, false);
  frame();
  Director::getInstance()->getScheduler()->unscheduleScriptEntry(entry);
  EXPECT_FALSE(inner->isDrawing());
  // Compares the whole log, which holds only this frame's lines because it was cleared above.
  EXPECT_EQ(log.texts(), std::vector<std::string>{"RenderTexture: still drawing at the end of the frame; ended"});
  EXPECT_TRUE(near(pixel(32, 32), kGreen));
  std::vector<unsigned char> rgba;
  ASSERT_TRUE(inner->readPixels(rgba));
  EXPECT_TRUE(near(texel(rgba, 8, 8, 4, 4), kRed));
  // Balances the retain at the top. outer has no such retain and is not used once frame() has run.
  inner->release();
}

}  // namespace
