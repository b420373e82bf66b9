// chargen as the build and a developer run it: a packed sheet the frame cache reads back picture for
// picture, the exit status for each mistake, and dump's exact standard output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/textures/Image.h"
#include "tests/support/GLContext.h"

namespace {

// Runs the real executable through the shell, with all its files below the test's own folder. Each
// run overwrites out.txt and err.txt, so out() and err() speak of the latest run only.
class Chargen : public kvtest::GLTest {
 protected:
  // The exit status; standard output and error go to out.txt and err.txt.
  int chargen(const std::string& arguments) {
    const std::string command = std::string(KV_CHARGEN) + " " + arguments + " >" + env.dir().file("out.txt") +
                                " 2>" + env.dir().file("err.txt");
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code must be extracted. A tool ended
    // by a signal gives -1, which no exit code from 0 to 255 can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string out() const { return env.dir().read("out.txt"); }
  std::string err() const { return env.dir().read("err.txt"); }

  // A w x h picture whose every pixel differs, so a misplaced copy shows.
  std::string picture(const std::string& relative, int w, int h, unsigned char tint) {
    // Red is x * 7 and green y * 5, so the byte values stay unwrapped up to 37 pixels across and
    // 52 down. A larger picture would wrap and no longer match the plain products that the sheet
    // test compares with.
    std::vector<unsigned char> rgba;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        rgba.insert(rgba.end(), {static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y * 5), tint, 255});
    engine::Image image;
    EXPECT_TRUE(image.initWithRawData(rgba.data(), rgba.size(), w, h));
    const std::string path = env.dir().write(relative, "");
    EXPECT_TRUE(image.saveToFile(path));
    return path;
  }
};

TEST_F(Chargen, SheetPacksPicturesTheFrameCacheReadsBack) {
  const struct {
    const char* file;
    int w, h;
  } pictures[] = {{"a/7_1_00000.png", 12, 20}, {"a/7_1_00001.png", 30, 8}, {"b/flag.png", 5, 5}};
  std::string arguments = env.dir().file("out/sheet.plist");
  // The width doubles as the blue tint (12, 30 and 5), so a pixel also tells which picture it came
  // from.
  for (const auto& p : pictures) arguments += " " + picture(p.file, p.w, p.h, static_cast<unsigned char>(p.w));
  // The placeholder creates the out folder before the tool has to write its sheet there.
  env.dir().write("out/.keep", "");
  ASSERT_EQ(chargen("sheet " + arguments), 0) << err();
  EXPECT_EQ(out(), "");

  engine::Image sheet;
  ASSERT_TRUE(sheet.initWithImageFile(env.dir().file("out/sheet.png")));
  auto* cache = engine::SpriteFrameCache::sharedSpriteFrameCache();
  ASSERT_TRUE(cache->addSpriteFramesWithFile(env.dir().file("out/sheet.plist"))) << ::testing::PrintToString(log.texts());
  for (const auto& p : pictures) {
    // Frames are named without their folder: "a/7_1_00000.png" is looked up as "7_1_00000.png".
    const std::string name = std::string(p.file).substr(2);
    SCOPED_TRACE(name);
    engine::SpriteFrame* frame = cache->spriteFrameByName(name);
    ASSERT_TRUE(frame);
    const engine::Rect r = frame->getRect();
    // The size must match before the pixel loop, which walks the picture's own width and height
    // from the frame's origin.
    ASSERT_EQ(r.size.width, p.w);
    ASSERT_EQ(r.size.height, p.h);
    int wrong = 0;
    for (int y = 0; y < p.h; ++y) {
      for (int x = 0; x < p.w; ++x) {
        // Rows lie one after another at four bytes a pixel. In a sheet 64 wide, pixel (1, 0) of a
        // frame at (2, 3) starts at byte (3 * 64 + 2 + 1) * 4 = 780.
        const unsigned char* px =
            sheet.getData() + ((static_cast<int>(r.origin.y) + y) * sheet.getWidth() + static_cast<int>(r.origin.x) + x) * 4;
        if (px[0] != x * 7 || px[1] != y * 5 || px[2] != p.w || px[3] != 255) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  // The cache is shared by the whole process, so its frames must not reach the next test.
  engine::SpriteFrameCache::purgeSharedSpriteFrameCache();
}

// Status 1 means an input was refused and 2 that the command line itself was wrong. The refused
// sheets list a good picture first, so the tool has already met a usable input when it gives up,
// and still must leave no plist or PNG.
TEST_F(Chargen, MistakesGiveTheirExitStatusAndWriteNothing) {
  const std::string good = picture("p/a.png", 4, 4, 1);
  // Same file name in another folder: both would become the frame a.png, so the second is refused.
  const std::string twin = picture("q/a.png", 4, 4, 2);
  const std::string broken = env.dir().write("p/broken.png", "not a picture");
  const std::string sheet = env.dir().file("p/s.plist");
  const struct {
    std::string arguments;
    int status;
    std::string error;
  } cases[] = {
      {"sheet " + sheet + " " + good + " " + broken, 1, "chargen: " + broken + ": not a readable PNG\n"},
      {"sheet " + sheet + " " + good + " " + env.dir().file("p/none.png"), 1,
       "chargen: " + env.dir().file("p/none.png") + ": not a readable PNG\n"},
      {"sheet " + sheet + " " + good + " " + twin, 1, "chargen: " + twin + ": the name a.png is repeated\n"},
      {"", 2, ""},
      {"sheet " + sheet, 2, ""},
      {"dump", 2, ""},
      {"dump a b", 2, ""},
      {"pack " + sheet + " " + good, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(chargen(c.arguments), c.status);
    EXPECT_EQ(out(), "");
    // rfind with position 0 can match only at the very start, so the usage text must come first.
    if (c.status == 2) EXPECT_EQ(err().rfind("usage: chargen sheet", 0), 0u) << err();
    else EXPECT_NE(err().find(c.error), std::string::npos) << err();  // after the decoder's own line
    EXPECT_EQ(env.dir().read("p/s.plist"), "");
    EXPECT_EQ(env.dir().read("p/s.png"), "");
  }
}

TEST_F(Chargen, DumpPrintsTheSkeletonAndNothingElse) {
  // The frames named here exist nowhere as pictures, so dump has to work from the skeleton alone.
  // The armature's name, walk, comes from the file name; a bone without a parent prints "-", and a
  // missing loop prints as 0.
  const std::string path = env.dir().write("chk/walk.ExportJson", R"({"skeleton": 1, "frameRate": 16.5,
    "bones": [{"name": "body", "x": 0, "y": 24, "displays": [{"frame": "7_1_00000.png", "x": 0}, {"frame": ""}]},
              {"name": "head", "parent": "body"}, {"name": "hat", "parent": "head", "displays": [{"frame": "h.png"}]}],
    "animations": [{"name": "up", "frames": 2, "loop": true, "tracks": {"body": [{"at": 0, "display": 0},
                    {"at": 1, "display": 1, "y": 2}]}}, {"name": "fall", "frames": 12}]})");
  ASSERT_EQ(chargen("dump " + path), 0) << err();
  EXPECT_EQ(out(),
            "armature walk bones 3 animations 2 frameRate 16.5\n"
            "bone body parent - displays 2\n"
            "bone head parent body displays 0\n"
            "bone hat parent head displays 1\n"
            "animation 0 up frames 2 loop 1\n"
            "animation 1 fall frames 12 loop 0\n");

  // The reason goes to standard error, so standard output stays empty when dump fails.
  const std::string refused = env.dir().write("chk/run.ExportJson", R"({"skeleton": 1, "frameRate": -1, "bones": []})");
  EXPECT_EQ(chargen("dump " + refused), 1);
  EXPECT_EQ(out(), "");
  EXPECT_NE(err().find("ArmatureDataManager: refused " + refused + ": skeleton.frameRate: out of range"),
            std::string::npos)
      << err();
  EXPECT_EQ(chargen("dump " + env.dir().file("chk/none.ExportJson")), 1);
  EXPECT_EQ(out(), "");
}

}  // namespace
