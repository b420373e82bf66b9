// What the text classes draw, against golden pictures: spans in colours and sizes, wrapped
// Chinese, an emoji, an underlined link and plain labels. A few pixels may differ (the software
// renderer's rounding); more than 0.5 % off by more than 8 fails.
// Remake after a deliberate change: KV_REMAKE_GOLDEN=1 build/test/tests/ui/test_ui --gtest_filter='Golden*'
// (writes tests/ui/golden/*.png; look at them before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/text/FontLibrary.h"
#include "engine/textures/Image.h"
#include "framework/orvane/ui/KvLabel.h"
#include "framework/orvane/ui/KvRichLabel.h"
#include "framework/orvane/ui/KvSharedFontManager.h"
#include "framework/orvane/ui/VisibleRect.h"
#include "tests/support/GLContext.h"

namespace {

// Draws one scene per case on an opaque background that fills the 320 x 160 view. A case adds its
// nodes and then calls compare(), which renders the frame and checks it against the stored
// picture.
class Golden : public kvtest::EngineTest {
 protected:
  static constexpr int kW = 320, kH = 160;
  void SetUp() override {
    // If the context can't be opened, this fatal failure ends SetUp and GoogleTest skips the test
    // body, but TearDown still runs.
    ASSERT_TRUE(gl.open(kW, kH));
    engine::Director::getInstance()->setOpenGLView(gl.view());
    scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    scene->addChild(engine::LayerColor::create(engine::Color4B(24, 40, 72, 255), kW, kH));
  }
  void TearDown() override {
    // The atlas, the fonts and the director with its scene are released here, while the context
    // still exists: gl is a member and is destroyed later, with the fixture.
    KvSharedFontManager::destroyKvSharedFontManager();
    engine::FontLibrary::destroyInstance();
    VisibleRect::purgeCache();
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }
  void compare(const std::string& name) {
    engine::Director::getInstance()->mainLoop(1.f / 60.f);
    const std::string path = std::string(KV_GOLDEN_DIR) + "/" + name + ".png";
    // In remake mode the frame is written and nothing is compared, so the case passes whatever was
    // drawn. The return leaves compare() alone, not the test.
    if (std::getenv("KV_REMAKE_GOLDEN")) {
      ASSERT_TRUE(gl.view()->saveFramePNG(path));
      return;
    }
    std::vector<unsigned char> frame;
    ASSERT_TRUE(gl.view()->readPixels(frame));
    engine::Image golden;
    ASSERT_TRUE(golden.initWithImageFile(path)) << path;
    ASSERT_EQ(golden.getWidth(), kW);
    ASSERT_EQ(golden.getHeight(), kH);
    // The loop below indexes both buffers with the same offset, so their lengths have to match
    // first.
    ASSERT_EQ(golden.getDataLen(), frame.size());
    size_t off = 0;
    // Walks four bytes per pixel and looks at the three colour bytes; alpha is ignored. The break
    // counts a pixel once even if several of its channels are off.
    for (size_t i = 0; i < frame.size(); i += 4) {
      for (int c = 0; c < 3; ++c) {
        if (std::abs(frame[i + c] - golden.getData()[i + c]) > 8) {
          ++off;
          break;
        }
      }
    }
    // 320 * 160 is 51200 pixels, and a 200th of that allows 256 to differ.
    EXPECT_LE(off, frame.size() / 4 / 200) << name << ": " << off << " pixels differ";
  }
  kvtest::GLContext gl;
  engine::Scene* scene = nullptr;
};

TEST_F(Golden, RichText) {
  KvRichLabel* rich = KvRichLabel::create();
  // Height 0 leaves the height to the text; the width of 250 is what makes it wrap.
  rich->setDimensions(engine::Size(250, 0));
  rich->setAnchorPoint(engine::Point(0, 0));
  rich->setPosition(10, 20);
  // The first line mixes three sizes, so glyphs of different heights share it. The Chinese run has
  // no space before the link, so a wrap inside it has to fall between characters.
  rich->appendFormatText(
      "<font color='#FFD050' size='24'>Spans</font> in <font color='#FF6060'>red</font> and "
      "<font color='#60FF60' size='12'>small green</font> \xF0\x9F\x98\x80 \xF0\x9F\x98\x81<br>"
      "\xE4\xB8\xAD\xE6\x96\x87\xE6\x8D\xA2\xE8\xA1\x8C\xE7\x9A\x84\xE6\xB5\x8B\xE8\xAF\x95\xE6\x96\x87\xE5\xAD\x97"
      "\xE4\xB8\x80\xE7\x9B\xB4\xE5\x86\x99\xE5\x88\xB0\xE8\xA1\x8C\xE5\xB0\xBE\xE5\x86\x8D\xE6\x8D\xA2\xE8\xA1\x8C "
      "<a data='x' line='true'>underlined link</a>");
  scene->addChild(rich);
  compare("rich_text");
}

TEST_F(Golden, Labels) {
  KvLabel* title = KvLabel::create("Plain title", "Arial", 28, engine::Color3B(255, 255, 255), engine::Size());
  title->setPosition(160, 120);
  scene->addChild(title);
  KvLabel* wrapped = KvLabel::create("A label wrapped in a box of 150 points", "Arial", 16,
                                     engine::Color3B(255, 220, 120), engine::Size());
  // The box is set after creation, so the label has to lay its text out again.
  wrapped->setDimensions(engine::Size(150, 0));
  wrapped->setPosition(160, 60);
  scene->addChild(wrapped);
  compare("labels");
}

}  // namespace
