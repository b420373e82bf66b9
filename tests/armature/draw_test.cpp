// What an armature draws, read back from the frame: bones in z order whatever their order in the
// file, each display centred on its bone's origin plus its offset, the skeleton's sheet loaded with
// it, and opacity and program reaching every display, shown or not.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/gl/GLProgram.h"
#include "engine/armature/Skin.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Shaders.h"
#include "engine/textures/Image.h"
#include "tests/extensions/StageFixture.h"
#include "tools/chargen/SheetPacker.h"

namespace {

using Pixel = kvtest::GLContext::Pixel;

// front (first in the file, z 1): green 8 x 8 at bone (0, 0) + offset (4, 4), so over x, y in [32, 40).
// back (z 0): red 16 x 16 at bone (-8, 0) + offset (8, 0), over [24, 40); its second display is blue.
const char* kSkeleton = R"({"skeleton": 1, "sheets": ["parts.plist"],
  "bones": [{"name": "front", "z": 1, "displays": [{"frame": "green.png", "x": 4, "y": 4}]},
            {"name": "back", "x": -8, "displays": [{"frame": "red.png", "x": 8}, {"frame": "blue.png", "x": 8}]}],
  "animations": [{"name": "idle", "frames": 2, "loop": true}]})";

class ArmatureDrawTest : public kvtest::StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    std::vector<std::string> pictures;
    const struct {
      const char* name;
      int side;
      unsigned char r, g, b;
    } solids[] = {{"red", 16, 255, 0, 0}, {"green", 8, 0, 255, 0}, {"blue", 16, 0, 0, 255}};
    for (const auto& s : solids) {
      std::vector<unsigned char> rgba;
      for (int i = 0; i < s.side * s.side; ++i) rgba.insert(rgba.end(), {s.r, s.g, s.b, 255});
      engine::Image image;
      ASSERT_TRUE(image.initWithRawData(rgba.data(), rgba.size(), s.side, s.side));
      pictures.push_back(env.writablePath() + "art/" + s.name + ".png");
      env.writeWritable(std::string("art/") + s.name + ".png", "");
      ASSERT_TRUE(image.saveToFile(pictures.back()));
    }
    std::string error;
    ASSERT_TRUE(chargen::packSheet(env.writablePath() + "art/parts.plist", pictures, &error)) << error;
    ASSERT_TRUE(engine::ArmatureDataManager::getInstance()->addFile(env.writeWritable("art/body.ExportJson", kSkeleton)));
    armature_ = engine::Armature::create("body");
    ASSERT_TRUE(armature_) << ::testing::PrintToString(log.texts());
    armature_->setPosition(32, 32);
    stage()->addChild(armature_);
    frame();
  }
  void TearDown() override {
    StageTest::TearDown();
    engine::ArmatureDataManager::destroyInstance();
  }
  // x from the left, y from the bottom, as the armature's space runs.
  Pixel at(int x, int y) const { return gl.pixelAt(x, static_cast<int>(kHeight) - 1 - y); }
  static ::testing::AssertionResult near(const Pixel& got, const Pixel& want) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(got[i] - want[i]) > 3)
        return ::testing::AssertionFailure() << ::testing::PrintToString(got) << " for " << ::testing::PrintToString(want);
    return ::testing::AssertionSuccess();
  }

  engine::Armature* armature_ = nullptr;
};

TEST_F(ArmatureDrawTest, BonesDrawInZOrderWithDisplaysCentredOnTheirOrigins) {
  gl.view()->saveFramePNG("/tmp/arm_bones.png");
  EXPECT_TRUE(near(at(36, 36), {0, 255, 0, 255}));  // front over back where both lie
  EXPECT_TRUE(near(at(39, 39), {0, 255, 0, 255}));
  EXPECT_TRUE(near(at(40, 40), {0, 0, 0, 255}));    // past the green's corner: nothing
  EXPECT_TRUE(near(at(28, 28), {255, 0, 0, 255}));
  EXPECT_TRUE(near(at(24, 24), {255, 0, 0, 255}));
  EXPECT_TRUE(near(at(23, 32), {0, 0, 0, 255}));    // past the red's left edge
  EXPECT_TRUE(near(at(39, 24), {255, 0, 0, 255}));

  // Lifting the back bone over the front turns the overlap red.
  armature_->getBone("back")->setZOrder(2);
  frame();
  EXPECT_TRUE(near(at(36, 36), {255, 0, 0, 255}));
}

TEST_F(ArmatureDrawTest, OpacityAndProgramReachEveryDisplay) {
  armature_->setOpacity(128);
  armature_->getBone("back")->setDisplayIndex(1);  // the blue one, hidden when the opacity was set
  frame();
  EXPECT_TRUE(near(at(36, 36), {0, 128, 64, 255}));  // half green over half blue
  EXPECT_TRUE(near(at(28, 28), {0, 0, 128, 255}));
  armature_->getBone("back")->setDisplayIndex(-1);
  frame();
  EXPECT_TRUE(near(at(28, 28), {0, 0, 0, 255}));
  EXPECT_TRUE(near(at(36, 36), {0, 128, 0, 255}));

  // A program that paints magenta (times the opacity): every display draws with it, one set later too.
  auto* magenta = new engine::GLProgram();
  ASSERT_TRUE(magenta->initWithVertexShaderByteArray(
      engine::kShaderPositionTextureColorVert,
      "precision mediump float; varying vec4 v_fragmentColor;"
      "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0) * v_fragmentColor.a; }"));
  magenta->addAttribute(engine::GLProgram::kAttributeNamePosition, engine::kVertexAttribPosition);
  magenta->addAttribute(engine::GLProgram::kAttributeNameColor, engine::kVertexAttribColor);
  magenta->addAttribute(engine::GLProgram::kAttributeNameTexCoord, engine::kVertexAttribTexCoords);
  ASSERT_TRUE(magenta->link());
  magenta->updateUniforms();
  armature_->setShaderProgram(magenta);
  magenta->release();
  armature_->getBone("back")->setDisplayIndex(0);
  frame();
  // A 16 x 16 display for the front bone, centred on its offset (4, 4): over [28, 44).
  ASSERT_TRUE(armature_->getBone("front")->setDisplay(0, engine::Skin::createWithSpriteFrameName("blue.png")));
  frame();
  gl.view()->saveFramePNG("/tmp/arm_program.png");
  EXPECT_TRUE(near(at(25, 25), {128, 0, 128, 255}));  // back's red display, hidden when the program came
  EXPECT_TRUE(near(at(42, 42), {128, 0, 128, 255}));  // the display set afterwards
  EXPECT_TRUE(near(at(45, 45), {0, 0, 0, 255}));
}

}  // namespace
