/*
 * Follows pictures from Image into GL textures and through the shared texture cache. Uploads are
 * judged by drawing: drawFullFrame covers the frame with a texture, and pixels read back are
 * compared with values worked out from kTexels. The cache tests watch pointers, reference counts
 * and the number of resident textures. The last test uses no GL fixture, so that an upload without
 * a context can be seen to fail.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/gl/GLStateCache.h"
#include "engine/gl/ShaderCache.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"
#include "tests/gl/png_fixture.h"
#include "tests/support/GLContext.h"

using engine::GLStateCache;
using engine::Image;
using engine::Texture2D;
using engine::TextureCache;

namespace {

// Left texel opaque red, right texel blue at a quarter alpha.
const std::vector<unsigned char> kTexels = {255, 0, 0, 255, 0, 0, 255, 64};

class TextureTest : public kvtest::GLTest {
 protected:
  // The texture over the whole frame through the named program, replacing what is there.
  void drawFullFrame(Texture2D* texture, const char* programKey) {
    engine::GLProgram* program = engine::ShaderCache::sharedShaderCache()->programForKey(programKey);
    // A failed ASSERT here leaves only this helper and not the calling test, so callers that need
    // the program check it themselves as well.
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformForMVPMatrix(engine::Mat4::identity());
    // With the identity matrix these are clip coordinates, given in strip order: bottom left,
    // bottom right, top left, top right.
    const float positions[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const float colors[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The bottom corners take v = 1 because the first row uploaded is the top of the picture.
    const float texCoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    GLStateCache::enableVertexAttribs(engine::kVertexAttribFlagPosColorTex);
    // The pointers refer to the local arrays above, and GL reads client-side arrays only when
    // drawing. The draw call therefore has to stay in this function.
    glVertexAttribPointer(engine::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(engine::kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, colors);
    glVertexAttribPointer(engine::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    GLStateCache::bindTexture2D(texture->getName());
    // The source replaces the frame without blending, so a pixel read back is the program's own
    // output.
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    GLStateCache::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
};

TEST_F(TextureTest, UploadPremultipliesAndTheTexturedProgramsSampleIt) {
  Image image;
  ASSERT_TRUE(image.initWithRawData(kTexels.data(), kTexels.size(), 2, 1));
  Texture2D texture;
  ASSERT_TRUE(texture.initWithImage(&image));
  EXPECT_TRUE(texture.hasPremultipliedAlpha());
  EXPECT_EQ(texture.getWidth(), 2);
  EXPECT_EQ(texture.getHeight(), 1);

  const struct {
    const char* key;
    float alphaValue;
    // The right texel is blue 255 at alpha 64, which premultiplying turns into 255 * 64 / 255 =
    // 64, hence {0, 0, 64, 64}. In the alpha test 64 / 255 is about 0.25, below the threshold of
    // 0.5, so the green clear shows there.
    kvtest::GLContext::Pixel left, right;
  } cases[] = {
      {engine::kShaderPositionTextureColor, 0.f, {255, 0, 0, 255}, {0, 0, 64, 64}},
      // Texels whose alpha is at most the threshold leave the frame alone (here the green clear).
      {engine::kShaderPositionTextureColorAlphaTest, 0.5f, {255, 0, 0, 255}, {0, 255, 0, 255}},
  };
  for (const auto& c : cases) {
    // Cleared again for each case, or the second one would show what the first had drawn where its
    // texels are dropped.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    engine::GLProgram* program = engine::ShaderCache::sharedShaderCache()->programForKey(c.key);
    ASSERT_NE(program, nullptr) << c.key;
    program->setUniformLocationWith1f(program->getUniformLocationForName("u_alpha_value"), c.alphaValue);
    drawFullFrame(&texture, c.key);
    EXPECT_EQ(gl.pixelAt(4, 32), c.left) << c.key;
    EXPECT_EQ(gl.pixelAt(60, 32), c.right) << c.key;
  }
}

TEST_F(TextureTest, PicturesWithoutAlphaAreUploadedAsTheyAre) {
  const std::vector<unsigned char> png = kvtest::pngOf(PNG_FORMAT_RGB, 1, 1, {9, 8, 7});
  Image image;
  ASSERT_TRUE(image.initWithImageData(png.data(), png.size()));
  Texture2D texture;
  ASSERT_TRUE(texture.initWithImage(&image));
  EXPECT_FALSE(texture.hasPremultipliedAlpha());
}

TEST_F(TextureTest, CacheLoadsEachPictureOnceAndDropsUnusedOnes) {
  env.writeWritable("pics/a.png", kvtest::pngText(PNG_FORMAT_RGBA, 2, 1, kTexels));
  env.writeWritable("pics/b.png", kvtest::pngText(PNG_FORMAT_RGBA, 2, 1, kTexels));
  TextureCache* cache = TextureCache::sharedTextureCache();
  // The checks below count from this baseline, so textures that are already resident do not
  // disturb them.
  const unsigned int before = GLStateCache::getTexturesResident();

  Texture2D* a = cache->addImage(env.writablePath() + "pics/a.png");
  ASSERT_NE(a, nullptr) << ::testing::PrintToString(log.texts());
  // The second request has to give back the same object, and the resident count below rises by two
  // for three calls.
  EXPECT_EQ(cache->addImage(env.writablePath() + "pics/a.png"), a);
  Texture2D* b = cache->addImage(env.writablePath() + "pics/b.png");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GLStateCache::getTexturesResident(), before + 2);
  EXPECT_EQ(cache->textureForKey(env.writablePath() + "pics/a.png"), a);

  // Now b is held by the cache and by this test, while a is held by the cache alone. That makes a
  // the one that counts as unused; its pointer must not be followed after the next call.
  b->retain();
  cache->removeUnusedTextures();
  EXPECT_EQ(cache->textureForKey(env.writablePath() + "pics/a.png"), nullptr);
  EXPECT_EQ(cache->textureForKey(env.writablePath() + "pics/b.png"), b);
  EXPECT_EQ(GLStateCache::getTexturesResident(), before + 1);
  cache->removeTexture(b);
  // Only the reference taken above is left, so the release that follows frees the texture and
  // brings the resident count back to the baseline.
  EXPECT_EQ(b->retainCount(), 1u);
  b->release();
  EXPECT_EQ(GLStateCache::getTexturesResident(), before);
}

TEST_F(TextureTest, PicturesThatCannotBeLoadedGiveNull) {
  env.writeWritable("pics/not.png", "plain text");
  TextureCache* cache = TextureCache::sharedTextureCache();
  EXPECT_EQ(cache->addImage(env.writablePath() + "pics/missing.png"), nullptr);
  EXPECT_EQ(cache->addImage(env.writablePath() + "pics/not.png"), nullptr);
  EXPECT_EQ(cache->addImage(""), nullptr);
  EXPECT_TRUE(log.has("Image: cannot read " + env.writablePath() + "pics/missing.png"));
  // The ten bytes are the length of "plain text", which shows that the file was read and then
  // refused for its contents.
  EXPECT_TRUE(log.has("Image: not PNG data (10 bytes)"));
  EXPECT_TRUE(log.has("TextureCache: empty picture path"));
  // A failed load must not leave an entry behind under its path.
  EXPECT_EQ(cache->textureForKey(env.writablePath() + "pics/not.png"), nullptr);
}

// A plain TEST on purpose of the GLTest fixture's absence: the raw picture loads without GL, and
// only the upload is refused, leaving the texture name at 0.
TEST(TextureNoContextTest, UploadNeedsAContext) {
  kvtest::LogCapture log;
  Image image;
  ASSERT_TRUE(image.initWithRawData(kTexels.data(), kTexels.size(), 2, 1));
  Texture2D texture;
  EXPECT_FALSE(texture.initWithImage(&image));
  EXPECT_TRUE(log.has("Texture2D: no current GL context"));
  EXPECT_EQ(texture.getName(), 0u);
}

}  // namespace
