// The sample's joystick and bag screen played by kvclient from the demo's touches file, checked in
// the log and in the shots' pixels; the bag screen's layout on a wide and a small device, and the
// small one against a golden picture (more than 0.5 % of the pixels off by more than 8 fails).
// Remake after a deliberate change: KV_REMAKE_GOLDEN=1 build/test/tests/ui_controls/test_ui_controls
// --gtest_filter='BagScreen.Layout*' (writes tests/ui_controls/golden/bag-480x320.png; look at it first).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/textures/Image.h"
#include "tests/support/TempDir.h"

namespace {

using Rgba = std::array<int, 4>;

struct Shot {
  engine::Image image;
  bool ok = false;
  // The pixel at x from the left and y from the bottom, as the scripts count.
  Rgba at(int x, int y) const {
    const int row = image.getHeight() - 1 - y;
    const unsigned char* p = image.getData() + (static_cast<size_t>(row) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

bool load(Shot& shot, const std::string& path) { return shot.ok = shot.image.initWithImageFile(path); }

bool green(const Rgba& p) { return p[1] > 140 && p[0] < 150 && p[2] < 150; }
bool blue(const Rgba& p) { return p[2] > p[0] + 60 && p[2] > 120; }
bool yellow(const Rgba& p) { return p[0] > 200 && p[1] > 150 && p[2] < 120; }
bool dark(const Rgba& p) { return p[0] < 60 && p[1] < 60 && p[2] < 70; }
::testing::AssertionResult near(const Rgba& p, int r, int g, int b) {
  if (std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << p[0] << " " << p[1] << " " << p[2] << ", not " << r << " " << g << " " << b;
}
constexpr int kRow[] = {34, 40, 60}, kBackdrop[] = {18, 22, 34};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Pixels of a and b that differ by more than 8 in a colour channel; -1 when the sizes differ.
long differingPixels(const engine::Image& a, const engine::Image& b) {
  if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) return -1;
  long off = 0;
  for (size_t i = 0; i + 3 < a.getDataLen(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(a.getData()[i + c] - b.getData()[i + c]) > 8) {
        ++off;
        break;
      }
    }
  }
  return off;
}

class BagScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"extend.zpk", "base.zpk"}) dir_.write(std::string("data/") + name, slurp(std::string(KV_SAMPLE_DIR) + "/" + name));
  }
  int run(const std::string& flags) {
    const std::string cmd = std::string(KVCLIENT_PATH) + " --fast --timeout 60 --data " + dir_.file("data") + " " +
                            flags + " 2>" + dir_.file("log.txt");
    const int raw = std::system(cmd.c_str());
    log_ = dir_.read("log.txt");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  kvtest::TempDir dir_;
  std::string log_;
};

TEST_F(BagScreen, TheDemosTouchesWalkTheHeroAndWorkEveryControl) {
  // The demo's file, its shots sent here.
  std::string touches = slurp(KV_TOUCHES_FILE);
  for (size_t at = 0; (at = touches.find("build/demo/", at)) != std::string::npos;) touches.replace(at, 11, dir_.file(""));
  dir_.write("bag.txt", touches);
  ASSERT_EQ(run("--touches " + dir_.file("bag.txt") + " --arg play=touches"), 0) << log_;
  size_t at = 0;
  for (const char* line : {"sample: scene world entered", "sample: hero walks", "sample: hero stopped",
                           "sample: scene bag entered", "sample: bag tab Gear", "sample: bag locked items shown",
                           "sample: bag row Gear 42", "sample: bag slot 0", "sample: scene world entered"}) {
    at = log_.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log_;
  }
  EXPECT_EQ(log_.find("not taken"), std::string::npos) << "every touch of the file lands on something\n" << log_;

  // Held up and to the right: the knob off the centre, the hero gone from where it stood.
  Shot stick;
  ASSERT_TRUE(load(stick, dir_.file("stick.png")));
  EXPECT_FALSE(yellow(stick.at(480, 384 + 15))) << "the hero's ring left its start";
  const Rgba knob = stick.at(157, 144), centre = stick.at(120, 120);
  EXPECT_GT(knob[0], 170) << "knob at (157, 144)";
  EXPECT_LT(centre[0], 120) << "the disc's middle shows";

  // The bag: the second tab selected (the selected picture is green), the tick, the item in colour,
  // the weight bar filled to 75 of its 300 points and the slider's knob at 0.75 of its travel.
  Shot panels;
  ASSERT_TRUE(load(panels, dir_.file("panels.png")));
  EXPECT_TRUE(green(panels.at(182, 560))) << "Gear, selected";
  EXPECT_TRUE(blue(panels.at(34, 560))) << "Items";
  EXPECT_TRUE(green(panels.at(560, 530))) << "the tick";
  EXPECT_GT(panels.at(880, 530)[0], panels.at(880, 530)[2] + 80) << "the item is in colour";
  EXPECT_TRUE(green(panels.at(545, 460)));
  EXPECT_TRUE(green(panels.at(760, 460)));
  EXPECT_FALSE(green(panels.at(770, 460))) << "the fill ends at 75 percent";
  EXPECT_TRUE(yellow(panels.at(760, 400))) << "the slider's knob";
  // The list was flicked to Gear 37..49 (the row tapped at y 300 was Gear 42): row stripes inside
  // it (under the tapped point), the margin left of the rows, and nothing drawn above its top (516).
  EXPECT_TRUE(near(panels.at(300, 300), kRow[0], kRow[1], kRow[2]));
  EXPECT_TRUE(near(panels.at(24, 300), kBackdrop[0], kBackdrop[1], kBackdrop[2]));
  EXPECT_TRUE(near(panels.at(300, 520), kBackdrop[0], kBackdrop[1], kBackdrop[2])) << "clipped at the top";
  EXPECT_TRUE(near(panels.at(676, 160), 44, 52, 80)) << "the second quick slot, empty";
}

// The screen keeps to the visible area the device gives (the log tells its size): the Back button at
// its top right, the tabs (the first one selected) at its top left, the weight bar to the right.
TEST_F(BagScreen, LayoutFollowsTheVisibleArea) {
  const struct {
    int w, h;
  } sizes[] = {{1280, 800}, {480, 320}, {960, 640}};
  for (const auto& s : sizes) {
    const std::string shot = dir_.file("bag-" + std::to_string(s.w) + ".png");
    ASSERT_EQ(run("--size " + std::to_string(s.w) + "x" + std::to_string(s.h) +
                  " --frames 6 --arg play=touches --arg scene=bag --screenshot " + shot),
              0)
        << log_;
    Shot frame;
    ASSERT_TRUE(load(frame, shot));
    float visW = 0, visH = 0;
    const size_t line = log_.find("sample: visible ");
    ASSERT_NE(line, std::string::npos) << log_;
    ASSERT_EQ(std::sscanf(log_.c_str() + line, "sample: visible %f x %f", &visW, &visH), 2) << log_;
    const float scale = s.w / visW;
    auto px = [&](float x, float y) { return frame.at(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
    const std::string where = std::to_string(s.w) + "x" + std::to_string(s.h);
    EXPECT_TRUE(blue(px(visW - 84 - 50, visH - 38))) << where << " Back";
    EXPECT_TRUE(green(px(24 + 10, visH - 64 - 16))) << where << " first tab";
    EXPECT_TRUE(blue(px(24 + 148 + 10, visH - 64 - 16))) << where << " second tab";
    EXPECT_TRUE(green(px(visW - 420 + 10, visH - 180))) << where << " weight bar";
    EXPECT_TRUE(dark(px(visW / 2, visH / 2))) << where << " backdrop";
    if (s.w != 480) continue;
    const std::string golden = std::string(KV_GOLDEN_DIR) + "/bag-480x320.png";
    if (std::getenv("KV_REMAKE_GOLDEN")) {
      ASSERT_EQ(std::system(("cp " + shot + " " + golden).c_str()), 0);
      continue;
    }
    engine::Image expected;
    ASSERT_TRUE(expected.initWithImageFile(golden)) << golden;
    const long off = differingPixels(frame.image, expected);
    EXPECT_GE(off, 0) << "size";
    EXPECT_LE(off, s.w * s.h / 200) << off << " pixels differ from " << golden << " (see " << shot << ")";
  }
}

}  // namespace
