/*
 * Checks a painter of RGBA pictures at two levels: paintDescription is called on text held in the
 * tests, and the built tool is run through the shell on files. A picture command starts a picture
 * and the commands after it paint into that one; a mistake gives a file:line message and no
 * pictures. The tool writes a picture as NAME.png into the directory it is given and reports the
 * result by its exit status.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/textures/Image.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tools/picgen/PictureDescription.h"

namespace {

using Rgba = std::array<int, 4>;

// Rows are stored top first with four bytes per pixel. x and y are not checked and must lie inside
// the picture.
Rgba pixelOf(const picgen::Picture& p, int x, int y) {
  const unsigned char* c = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
  return {c[0], c[1], c[2], c[3]};
}

TEST(Picgen, CommandsPaintTheirPixels) {
  // The outline of thickness 2 paints rows and columns 0, 1, 4 and 5, so (2,3) is inside. Pixel
  // (6,6) is 2.83 from the circle's (4,4), under the radius 3, yet stays unpainted: comparing
  // index distance with the radius would fail. A gradient reaches colour two on its last pixel, so
  // column 2 of 5 is 2 / 4 of the way and alpha goes from 255 to 155. With one pixel that divisor
  // would be 0, and colour one is used.
  const struct {
    const char* what;
    const char* description;
    int x, y;
    Rgba want;
  } cases[] = {
      {"unpainted is transparent black", "picture a 3 3\n", 1, 1, {0, 0, 0, 0}},
      {"fill", "picture a 3 3\nfill 1 2 3 4\n", 2, 2, {1, 2, 3, 4}},
      {"rect origin is top left", "picture a 4 4\nrect 0 0 2 1 255 0 0 255\n", 1, 0, {255, 0, 0, 255}},
      {"rect stops at its width", "picture a 4 4\nrect 0 0 2 1 255 0 0 255\n", 2, 0, {0, 0, 0, 0}},
      {"rect stops at its height", "picture a 4 4\nrect 0 0 2 1 255 0 0 255\n", 0, 1, {0, 0, 0, 0}},
      {"rect replaces, straight alpha", "picture a 2 2\nfill 0 0 255 255\nrect 0 0 2 2 200 100 50 128\n", 0, 0,
       {200, 100, 50, 128}},
      {"rect clipped at negative origin", "picture a 4 4\nrect -2 -2 3 3 9 9 9 9\n", 0, 0, {9, 9, 9, 9}},
      {"rect past the edge is clipped", "picture a 4 4\nrect 3 3 100 100 9 9 9 9\n", 3, 3, {9, 9, 9, 9}},
      {"outline edge", "picture a 6 6\noutline 0 0 6 6 2 0 255 0 255\n", 1, 3, {0, 255, 0, 255}},
      {"outline far edge", "picture a 6 6\noutline 0 0 6 6 2 0 255 0 255\n", 4, 5, {0, 255, 0, 255}},
      {"outline leaves the inside", "picture a 6 6\noutline 0 0 6 6 2 0 255 0 255\n", 2, 3, {0, 0, 0, 0}},
      {"circle centre", "picture a 9 9\ncircle 4 4 3 0 0 255 255\n", 4, 4, {0, 0, 255, 255}},
      {"circle edge pixel inside", "picture a 9 9\ncircle 4 4 3 0 0 255 255\n", 6, 4, {0, 0, 255, 255}},
      {"circle corner outside", "picture a 9 9\ncircle 4 4 3 0 0 255 255\n", 6, 6, {0, 0, 0, 0}},
      {"horizontal gradient first column", "picture a 5 2\ngradient 0 0 5 2 0 0 0 255 200 100 0 55 horizontal\n", 0, 1,
       {0, 0, 0, 255}},
      {"horizontal gradient middle", "picture a 5 2\ngradient 0 0 5 2 0 0 0 255 200 100 0 55 horizontal\n", 2, 0,
       {100, 50, 0, 155}},
      {"horizontal gradient last column", "picture a 5 2\ngradient 0 0 5 2 0 0 0 255 200 100 0 55 horizontal\n", 4, 1,
       {200, 100, 0, 55}},
      {"vertical gradient runs down", "picture a 2 3\ngradient 0 0 2 3 0 0 0 0 255 255 255 255 vertical\n", 1, 2,
       {255, 255, 255, 255}},
      {"one-pixel gradient takes colour one", "picture a 1 1\ngradient 0 0 1 1 7 7 7 7 9 9 9 9 vertical\n", 0, 0,
       {7, 7, 7, 7}},
      {"comments and blank lines", "# top\n\npicture a 2 2  # trailing\nfill 5 5 5 5 # more\n", 1, 1, {5, 5, 5, 5}},
  };
  for (const auto& c : cases) {
    std::vector<picgen::Picture> pictures;
    std::string error;
    ASSERT_TRUE(picgen::paintDescription(c.description, "d.pic", pictures, error)) << c.what << ": " << error;
    ASSERT_EQ(pictures.size(), 1u) << c.what;
    EXPECT_EQ(pixelOf(pictures[0], c.x, c.y), c.want) << c.what;
  }
}

TEST(Picgen, CommandsApplyToTheirOwnPicture) {
  std::vector<picgen::Picture> pictures;
  std::string error;
  ASSERT_TRUE(picgen::paintDescription("picture one 2 1\nfill 1 1 1 1\npicture two 3 2\nfill 2 2 2 2\n", "d.pic",
                                       pictures, error))
      << error;
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].name, "one");
  EXPECT_EQ(pictures[0].width, 2);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(pixelOf(pictures[0], 1, 0), (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(pictures[1].height, 2);
  EXPECT_EQ(pixelOf(pictures[1], 2, 1), (Rgba{2, 2, 2, 2}));
}

TEST(Picgen, MistakesNameTheirFileAndLine) {
  const struct {
    const char* description;
    const char* want;
  } cases[] = {
      {"", "d.pic:1: no picture"},
      {"# only a comment\n", "d.pic:1: no picture"},
      {"fill 1 2 3 4\n", "d.pic:1: fill before any picture"},
      {"picture a 2 2\nsquare 1 2\n", "d.pic:2: unknown command 'square'"},
      {"picture a 2\n", "d.pic:1: picture takes NAME W H"},
      {"picture a 0 2\n", "d.pic:1: picture size must be 1..4096"},
      {"picture a 4097 1\n", "d.pic:1: picture size must be 1..4096"},
      {"picture a 2 2\npicture a 3 3\n", "d.pic:2: picture 'a' given twice"},
      {"picture ../up 2 2\n", "d.pic:1: bad picture name '../up'"},
      {"picture a/b 2 2\n", "d.pic:1: bad picture name 'a/b'"},
      {"picture .hidden 2 2\n", "d.pic:1: bad picture name '.hidden'"},
      {"picture a 2 2\n\nrect 0 0 1 1 255 0 0\n", "d.pic:3: rect takes 8 numbers"},
      {"picture a 2 2\nfill 1 2 3 256\n", "d.pic:2: colour value '256' is not 0..255"},
      {"picture a 2 2\nfill 1 2 3 -1\n", "d.pic:2: colour value '-1' is not 0..255"},
      {"picture a 2 2\nfill 1 2 x 4\n", "d.pic:2: bad number 'x'"},
      {"picture a 2 2\nfill 1 2 3 4.5\n", "d.pic:2: bad number '4.5'"},
      {"picture a 2 2\nrect 0 0 99999999999 1 1 1 1 1\n", "d.pic:2: bad number '99999999999'"},
      {"picture a 2 2\nrect 0 0 -1 1 1 1 1 1\n", "d.pic:2: negative size '-1'"},
      {"picture a 2 2\ncircle 1 1 -3 1 1 1 1\n", "d.pic:2: negative size '-3'"},
      {"picture a 2 2\noutline 0 0 2 2 -1 1 1 1 1\n", "d.pic:2: negative size '-1'"},
      {"picture a 2 2\ngradient 0 0 2 2 0 0 0 0 1 1 1 1 diagonal\n",
       "d.pic:2: gradient direction must be horizontal or vertical, not 'diagonal'"},
      {"picture a 2 2\ngradient 0 0 2 2 0 0 0 0 1 1 1 1\n",
       "d.pic:2: gradient takes 12 numbers and horizontal|vertical"},
  };
  for (const auto& c : cases) {
    std::vector<picgen::Picture> pictures;
    std::string error;
    EXPECT_FALSE(picgen::paintDescription(c.description, "d.pic", pictures, error)) << c.description;
    EXPECT_EQ(error, c.want) << c.description;
    // Several cases fail after a valid picture line; even that picture must not be handed out.
    EXPECT_TRUE(pictures.empty()) << c.description;
  }
}

// Both output streams go to one file that each run overwrites, so messages must be read before the
// next run. -1 stands for a tool that did not exit normally.
int run(const std::string& arguments, const std::string& outputFile) {
  const int status = std::system((std::string(KV_PICGEN) + " " + arguments + " >" + outputFile + " 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Picgen, ToolWritesPicturesAndReportsByExitStatus) {
  kvtest::TempDir dir;
  kvtest::LogCapture log;
  const std::string good = dir.write("good.pic", "picture red 3 2\nfill 255 0 0 128\nrect 2 1 1 1 0 0 255 255\n");
  const std::string bad = dir.write("bad.pic", "picture red 3 2\nfill 255 0 0\n");
  const std::string out = dir.file("out.txt");

  ASSERT_EQ(run(good + " " + dir.file("pics"), out), 0) << dir.read("out.txt");
  engine::Image image;
  ASSERT_TRUE(image.initWithImageFile(dir.file("pics/red.png")));
  ASSERT_EQ(image.getWidth(), 3);
  ASSERT_EQ(image.getHeight(), 2);
  const unsigned char* px = image.getData();
  // Red stays 255 beside alpha 128, so colour is not multiplied by alpha on its way through the
  // file.
  EXPECT_EQ((Rgba{px[0], px[1], px[2], px[3]}), (Rgba{255, 0, 0, 128}));
  // Pixel (2,1), which the rect repainted: index 1 * 3 + 2 = 5, so byte 20.
  const unsigned char* last = px + (1 * 3 + 2) * 4;
  EXPECT_EQ((Rgba{last[0], last[1], last[2], last[3]}), (Rgba{0, 0, 255, 255}));

  EXPECT_EQ(run(bad + " " + dir.file("nothing"), out), 1);
  // The whole output is compared, so the tool must print this one line and no more.
  EXPECT_EQ(dir.read("out.txt"), bad + ":2: fill takes 4 numbers\n");
  EXPECT_TRUE(dir.read("nothing/red.png").empty());

  // Status 1 means the work failed, here on a missing input; 2 means wrong arguments, here no
  // output directory. Asking for help is no error: it gives 0 with the usage text.
  EXPECT_EQ(run(dir.file("missing.pic") + " " + dir.file("pics"), out), 1);
  EXPECT_EQ(run(good, out), 2);
  EXPECT_NE(dir.read("out.txt").find("usage: picgen"), std::string::npos);
  for (const char* help : {"-h", "--help"}) {
    EXPECT_EQ(run(help, out), 0) << help;
    EXPECT_NE(dir.read("out.txt").find("usage: picgen"), std::string::npos) << help;
  }
}

TEST(Picgen, BuildPaintsTheDescribedPictures) {
  kvtest::LogCapture log;
  engine::Image image;
  // The test does not make this PNG itself: it has to be in the fixture directory before the run.
  ASSERT_TRUE(image.initWithImageFile(std::string(KV_PICGEN_FIXTURE_DIR) + "/marker.png"));
  ASSERT_EQ(image.getWidth(), 4);
  const unsigned char* px = image.getData();
  EXPECT_EQ((Rgba{px[0], px[1], px[2], px[3]}), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ((Rgba{px[4], px[5], px[6], px[7]}), (Rgba{0, 0, 255, 255}));
}

}  // namespace
