/*
 * Checks that pictures survive the trip through engine::Image in both directions. PNG bytes come
 * from pngOf or from Image's own encoder, and the decoded RGBA8 bytes are compared exactly with
 * known pixels. Input that is refused has to leave a log line that says why. The two fixture
 * classes give the file test an engine environment and the frame test a GL context, where the
 * saved PNG is held against a read-back of the same frame.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "engine/textures/Image.h"
#include "tests/support/EngineEnv.h"
#include "tests/gl/png_fixture.h"
#include "tests/support/GLContext.h"

using engine::Image;
using kvtest::pngOf;

namespace {

// A directory that cannot be opened gives the same empty list as one without entries. The names
// come in readdir order, which is unspecified, so a comparison with more than one name would need
// sorting first.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

struct DecodeCase {
  const char* name;
  png_uint_32 format;
  std::vector<unsigned char> pixels;
  // Four bytes per entry, and empty for formats without a palette. When it is filled, pixels holds
  // indices into it: {1, 0} picks the second entry first, so the expected bytes start with 40, 50,
  // 60, 0.
  std::vector<unsigned char> colormap;
  // The expected straight RGBA. Gray is copied into all three colours (0x40 becomes 64, 64, 64),
  // missing alpha becomes 255, and a fully transparent palette entry keeps its colour.
  std::vector<unsigned char> rgba;
  bool hasAlpha;
};

TEST(ImageTest, DecodesEveryColourTypeToRGBA8) {
  const DecodeCase cases[] = {
      {"gray", PNG_FORMAT_GRAY, {0x40, 0xff}, {}, {0x40, 0x40, 0x40, 255, 255, 255, 255, 255}, false},
      {"gray-alpha", PNG_FORMAT_GA, {200, 100, 0, 0}, {}, {200, 200, 200, 100, 0, 0, 0, 0}, true},
      {"rgb", PNG_FORMAT_RGB, {1, 2, 3, 4, 5, 6}, {}, {1, 2, 3, 255, 4, 5, 6, 255}, false},
      {"rgba", PNG_FORMAT_RGBA, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"palette-with-transparency",
       PNG_FORMAT_RGBA_COLORMAP,
       {1, 0},
       {10, 20, 30, 255, 40, 50, 60, 0},
       {40, 50, 60, 0, 10, 20, 30, 255},
       true},
  };
  for (const DecodeCase& c : cases) {
    const std::vector<unsigned char> png = pngOf(c.format, 2, 1, c.pixels, c.colormap);
    ASSERT_FALSE(png.empty()) << c.name;
    Image image;
    ASSERT_TRUE(image.initWithImageData(png.data(), png.size())) << c.name;
    EXPECT_EQ(image.getWidth(), 2) << c.name;
    EXPECT_EQ(image.getHeight(), 1) << c.name;
    EXPECT_EQ(std::vector<unsigned char>(image.getData(), image.getData() + image.getDataLen()), c.rgba) << c.name;
    EXPECT_EQ(image.hasAlpha(), c.hasAlpha) << c.name;
  }
}

TEST(ImageTest, EncodeThenDecodeKeepsStraightAlphaExactly) {
  // Six pixels that premultiplying would damage: 255, 0, 0 at alpha 0 would lose its red, and 128,
  // 64, 32 at alpha 1 would round to almost nothing.
  const std::vector<unsigned char> rgba = {255, 0, 0, 0, 10, 20, 30, 40, 0, 0, 0, 255, 128, 64, 32, 1,
                                           1, 2, 3, 4, 250, 251, 252, 253};
  Image source;
  ASSERT_TRUE(source.initWithRawData(rgba.data(), rgba.size(), 3, 2));
  std::vector<unsigned char> png;
  ASSERT_TRUE(source.encodePNG(png));
  Image decoded;
  ASSERT_TRUE(decoded.initWithImageData(png.data(), png.size()));
  EXPECT_EQ(decoded.getWidth(), 3);
  EXPECT_EQ(decoded.getHeight(), 2);
  EXPECT_EQ(std::vector<unsigned char>(decoded.getData(), decoded.getData() + decoded.getDataLen()), rgba);
}

TEST(ImageTest, BadDataIsRefusedWithOneLogLine) {
  const std::vector<unsigned char> good = pngOf(PNG_FORMAT_RGBA, 8, 8, std::vector<unsigned char>(8 * 8 * 4, 7));
  ASSERT_FALSE(good.empty());
  std::vector<unsigned char> corrupt = good;
  // The signature (8 bytes) and the IHDR chunk (25 bytes) end at offset 33, and IEND is the last
  // 12 bytes. All of these stay intact, so the file still looks like a PNG and the damage lies in
  // the chunks between.
  for (size_t i = 40; i < corrupt.size() - 12; ++i) corrupt[i] ^= 0x5a;
  // A well-formed PNG that is one pixel over the limit, so only its width can be the reason for
  // refusing it.
  const std::vector<unsigned char> tooWide = pngOf(PNG_FORMAT_GRAY, Image::kMaxSide + 1, 1,
                                                   std::vector<unsigned char>(Image::kMaxSide + 1, 0));
  ASSERT_FALSE(tooWide.empty());
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* logFragment;
  } cases[] = {
      {"empty", {}, "Image: not PNG data"},
      {"not png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "Image: not PNG data"},
      {"signature only", std::vector<unsigned char>(good.begin(), good.begin() + 8), "Image: PNG decode failed"},
      {"truncated", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2),
       "Image: PNG decode failed"},
      {"corrupt", corrupt, "Image: PNG decode failed"},
      {"too wide", tooWide, "Image: PNG decode failed"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so the line count below belongs to that case alone.
    kvtest::LogCapture log;
    Image image;
    EXPECT_FALSE(image.initWithImageData(c.bytes.data(), c.bytes.size())) << c.name;
    EXPECT_EQ(image.getDataLen(), 0u) << c.name;
    // Has to be an ASSERT, since the next check reads the first log text.
    ASSERT_EQ(log.lines().size(), 1u) << c.name << ::testing::PrintToString(log.texts());
    EXPECT_NE(log.texts()[0].find(c.logFragment), std::string::npos) << c.name << ": " << log.texts()[0];
  }
}

TEST(ImageTest, RawDataMustHoldTheWholePicture) {
  kvtest::LogCapture log;
  const std::vector<unsigned char> rgba(16, 0);
  Image image;
  // A 4 x 4 picture needs 4 * 4 * 4 = 64 bytes and only 16 are given. The same 16 bytes are
  // exactly enough for the 2 x 2 picture that is accepted below.
  EXPECT_FALSE(image.initWithRawData(rgba.data(), rgba.size(), 4, 4));
  EXPECT_FALSE(image.initWithRawData(rgba.data(), rgba.size(), 0, 0));
  EXPECT_FALSE(image.initWithRawData(nullptr, 0, 1, 1));
  EXPECT_TRUE(image.initWithRawData(rgba.data(), rgba.size(), 2, 2));
  // One line for each of the three refusals and none for the success. The same Image takes good
  // data after having refused bad data.
  EXPECT_EQ(log.lines().size(), 3u);
}

class SaveTest : public kvtest::EngineTest {};

TEST_F(SaveTest, SavingReplacesTheFileWholeOrLeavesNothing) {
  const std::vector<unsigned char> rgba(2 * 2 * 4, 99);
  Image image;
  ASSERT_TRUE(image.initWithRawData(rgba.data(), rgba.size(), 2, 2));
  const std::string path = env.writeWritable("out/frame.png", "old contents");
  ASSERT_TRUE(image.saveToFile(path));
  // The listing has to hold the target name alone, so a temporary file left beside it would fail
  // here. Reading the file back then shows that the old contents are gone.
  EXPECT_EQ(filesIn(env.writablePath() + "out"), std::vector<std::string>{"frame.png"});
  Image back;
  ASSERT_TRUE(back.initWithImageFile(path));
  EXPECT_EQ(std::vector<unsigned char>(back.getData(), back.getData() + back.getDataLen()), rgba);

  EXPECT_FALSE(image.saveToFile(env.writablePath() + "missing/dir/frame.png"));
  // Passes both when the directory was never created and when it exists but is empty, because
  // filesIn gives an empty list for each.
  EXPECT_EQ(filesIn(env.writablePath() + "missing"), std::vector<std::string>{});
  EXPECT_FALSE(log.lines().empty());
}

class FramePngTest : public kvtest::GLTest {};

TEST_F(FramePngTest, SavedFrameDecodesToThePixelsReadBack) {
  glClearColor(0.1f, 0.2f, 0.3f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear obeys the scissor box, so the second clear paints only a 16 x 8 corner. Two different
  // areas make a flipped picture show up in the checks at the end.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 16, 8);
  glClearColor(1.f, 0.5f, 0.f, 0.25f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  gl.view()->swapBuffers();

  std::vector<unsigned char> frame;
  ASSERT_TRUE(gl.view()->readPixels(frame));
  const std::string path = env.writablePath() + "frame.png";
  ASSERT_TRUE(gl.view()->saveFramePNG(path));
  Image decoded;
  ASSERT_TRUE(decoded.initWithImageFile(path));
  EXPECT_EQ(decoded.getWidth(), static_cast<int>(kWidth));
  EXPECT_EQ(decoded.getHeight(), static_cast<int>(kHeight));
  // The sizes must agree before std::equal runs, as it takes its length from frame alone and would
  // read past the end of a shorter decoded picture.
  ASSERT_EQ(decoded.getDataLen(), frame.size());
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), decoded.getData()));
  // The scissored corner is bottom-left in GL, so it is in the last rows of a top-first picture.
  const size_t lastRow = (static_cast<size_t>(kHeight) - 1) * static_cast<size_t>(kWidth) * 4;
  EXPECT_EQ(decoded.getData()[lastRow], 255);
  // The first byte is the red of the top-left pixel, outside the scissored corner: 0.1 * 255 =
  // 25.5, which may be stored as 25 or 26.
  EXPECT_NEAR(decoded.getData()[0], 26, 1);
}

}  // namespace
