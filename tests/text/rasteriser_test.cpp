// The text rasteriser with the real system faces: metrics that layouts rely on (line heights,
// additive advances, CJK advance = size), wrapping, alignment read back from the coverage, the
// fallback chain and refused input.
#include <gtest/gtest.h>

#include <string>

#include "engine/text/FontLibrary.h"
#include "engine/text/TextRasteriser.h"
#include "engine/platform/FileUtils.h"
#include "engine/textures/Image.h"
#include "tests/support/EngineEnv.h"

namespace {

using engine::TextAlign;
using engine::TextRasteriser;

const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class Rasteriser : public kvtest::EngineTest {
 protected:
  ~Rasteriser() override { engine::FontLibrary::destroyInstance(); }

  int width(const std::string& text, const char* font = "Arial", float size = 20) {
    int w = -1, h = -1;
    EXPECT_TRUE(TextRasteriser::measure(text, font, size, w, h)) << text;
    return w;
  }
  int lineHeight(float size, const char* font = "Arial") {
    int w, h = -1;
    EXPECT_TRUE(TextRasteriser::measure("x", font, size, w, h));
    return h;
  }
  // Columns [first, last] that hold ink in a row band, -1 when none.
  static std::pair<int, int> inkColumns(const TextRasteriser::Bitmap& b, int rowFrom, int rowTo) {
    int first = -1, last = -1;
    for (int y = rowFrom; y < rowTo && y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        if (b.coverage[y * b.width + x] > 128) {
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
      }
    }
    return {first, last};
  }
};

TEST_F(Rasteriser, MetricsLayoutsRelyOn) {
  // One height per size, growing with it; spaces have width; advances add up.
  EXPECT_GT(lineHeight(20), 20);
  EXPECT_EQ(lineHeight(20), lineHeight(20, ""));
  EXPECT_LT(lineHeight(12), lineHeight(24));
  EXPECT_GT(width(" "), 0);
  EXPECT_EQ(width("AVA"), width("A") + width("V") + width("A"));
  EXPECT_EQ(width("a b"), width("a") + width(" ") + width("b"));
  for (float size : {12.f, 20.f, 24.f}) {
    EXPECT_EQ(width("\xE4\xB8\xAD", "Arial", size), static_cast<int>(size)) << size;  // 中
  }
  // Control characters are blank and a space wide.
  EXPECT_EQ(width("a\tb\x01"), width("a") + width("b") + 2 * width(" "));
  // A monospaced file font: every advance alike.
  EXPECT_EQ(width("iiii", kMono), width("WWWW", kMono));
}

TEST_F(Rasteriser, PicturesFitTheText) {
  TextRasteriser::Bitmap b;
  ASSERT_TRUE(TextRasteriser::rasterise("Hello", 0, 0, TextAlign::Top, "Arial", 20, b));
  EXPECT_EQ(b.width, width("Hello"));
  EXPECT_EQ(b.height, lineHeight(20));
  ASSERT_TRUE(TextRasteriser::rasterise("ab\ncdef\n", 0, 0, TextAlign::Top, kMono, 20, b));
  EXPECT_EQ(b.width, width("cdef", kMono));
  EXPECT_EQ(b.height, 3 * lineHeight(20, kMono));
  // An image of it: white, the coverage as alpha.
  engine::Image image;
  ASSERT_TRUE(image.initWithString("H", 0, 0, TextAlign::Top, "Arial", 24));
  bool ink = false;
  for (size_t i = 0; i < image.getDataLen(); i += 4) {
    EXPECT_EQ(image.getData()[i], 255);
    ink = ink || image.getData()[i + 3] > 200;
  }
  EXPECT_TRUE(ink);
}

TEST_F(Rasteriser, Wrapping) {
  const int cell = width("x", kMono);
  struct Case {
    const char* text;
    int columns;
    int lines;
  };
  const Case cases[] = {
      {"aaa bbb", 5, 2},             // at the space, which is dropped
      {"aaa bbb", 7, 1},             // fits
      {"aaaaaaaaaa", 4, 3},          // inside an over-long word
      {"aa bbbbbbbbb", 4, 4},        // the long word after a break is cut too
      {"a\n\nb", 10, 3},             // empty lines count
  };
  for (const auto& c : cases) {
    TextRasteriser::Bitmap b;
    ASSERT_TRUE(TextRasteriser::rasterise(c.text, c.columns * cell, 0, TextAlign::TopLeft, kMono, 20, b)) << c.text;
    EXPECT_EQ(b.height, c.lines * lineHeight(20, kMono)) << c.text;
    EXPECT_EQ(b.width, c.columns * cell);
  }
  // Between CJK characters: four ideographs of 20 in a 50-wide box make two lines.
  TextRasteriser::Bitmap b;
  ASSERT_TRUE(TextRasteriser::rasterise("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93", 50, 0, TextAlign::TopLeft,
                                        "Arial", 20, b));
  EXPECT_EQ(b.height, 2 * lineHeight(20));
}

TEST_F(Rasteriser, AlignmentPlacesTheInk) {
  const int w = 200, h = 100;
  struct Case {
    TextAlign align;
    bool right, bottom, centred;
  };
  const Case cases[] = {
      {TextAlign::TopLeft, false, false, false},
      {TextAlign::BottomRight, true, true, false},
      {TextAlign::Center, false, false, true},
  };
  for (const auto& c : cases) {
    TextRasteriser::Bitmap b;
    ASSERT_TRUE(TextRasteriser::rasterise("I", w, h, c.align, "Arial", 20, b));
    ASSERT_EQ(b.width, w);
    ASSERT_EQ(b.height, h);
    auto top = inkColumns(b, 0, h / 3), middle = inkColumns(b, h / 3, 2 * h / 3), bottom = inkColumns(b, 2 * h / 3, h);
    auto cols = c.centred ? middle : c.bottom ? bottom : top;
    ASSERT_GE(cols.first, 0) << static_cast<int>(c.align);
    if (c.centred) {
      EXPECT_NEAR((cols.first + cols.second) / 2, w / 2, 4);
    } else if (c.right) {
      EXPECT_GT(cols.first, w - 20);
    } else {
      EXPECT_LT(cols.second, 20);
    }
  }
}

TEST_F(Rasteriser, RefusedInput) {
  TextRasteriser::Bitmap b;
  EXPECT_FALSE(TextRasteriser::rasterise("", 0, 0, TextAlign::Top, "Arial", 20, b));
  EXPECT_TRUE(log.lines().empty());
  for (float size : {0.f, -3.f}) {
    log.clear();
    EXPECT_FALSE(TextRasteriser::rasterise("a", 0, 0, TextAlign::Top, "Arial", size, b));
    EXPECT_EQ(log.lines().size(), 1u);
  }
  log.clear();
  std::string huge(20000, 'W');
  EXPECT_FALSE(TextRasteriser::rasterise(huge, 0, 0, TextAlign::Top, "Arial", 20, b));
  EXPECT_EQ(log.lines().size(), 1u);

  // A missing file font falls back to the default chain, logged once.
  log.clear();
  EXPECT_EQ(width("abc", "fonts/missing.ttf"), width("abc"));
  EXPECT_EQ(width("abc", "fonts/missing.ttf"), width("abc"));
  EXPECT_EQ(log.lines().size(), 1u);
  // No face at all: nothing drawn, one line.
  engine::FontLibrary::setSystemFonts({"/nonexistent.ttf"});
  log.clear();
  EXPECT_FALSE(TextRasteriser::rasterise("a", 0, 0, TextAlign::Top, "Arial", 20, b));
  EXPECT_EQ(log.lines().size(), 2u);  // the face refused, then no font for the name
  engine::FontLibrary::setSystemFonts({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                       "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"});
}

// The game's own default face comes first when its packages hold fonts/default.ttf.
TEST_F(Rasteriser, PackageDefaultFontComesFirst) {
  std::string mono;
  {
    unsigned long size = 0;
    unsigned char* data = engine::FileUtils::getInstance()->getFileData(kMono, "rb", &size);
    ASSERT_NE(data, nullptr);
    mono.assign(reinterpret_cast<char*>(data), size);
    delete[] data;
  }
  env.writeBundle("fonts/default.ttf", mono);
  EXPECT_EQ(width("iiii"), width("WWWW"));
  EXPECT_EQ(width("iiii"), width("iiii", kMono));
}

}  // namespace
