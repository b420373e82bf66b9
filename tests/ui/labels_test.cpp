// Plain labels from the glyph atlas: sizes and wrapping as scripts see them, rebuilding only on
// change, and the drawn text matching the same text drawn as one picture.
#include <gtest/gtest.h>

#include "engine/base/Array.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/TextRasteriser.h"
#include "framework/orvane/ui/KvLabel.h"
#include "framework/orvane/ui/KvLabelTex.h"
#include "framework/orvane/ui/KvSharedFontManager.h"
#include "framework/orvane/ui/VisibleRect.h"
#include "tests/sprites/SpriteFixture.h"
#include "tests/ui/TextMetrics.h"

namespace {

using texttest::advance;
using texttest::lineHeight;
using engine::Size;

class Labels : public spritetest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // Purged once the view is set up, so that font scaling is worked out for this view and not
    // taken from an earlier case.
    VisibleRect::purgeCache();
  }
  void TearDown() override {
    // Atlas and fonts are released before the base fixture is torn down, since their textures
    // belong to its context.
    KvSharedFontManager::destroyKvSharedFontManager();
    engine::FontLibrary::destroyInstance();
    VisibleRect::purgeCache();
    SpriteTest::TearDown();
  }
  // Counts grandchildren: the label's direct children are batch nodes, and the glyph sprites hang
  // below those. The casts rely on the children being nodes.
  static unsigned glyphs(KvLabelTex* label) {
    unsigned n = 0;
    for (engine::Object* o : label->getChildren()->data()) n += static_cast<engine::Node*>(o)->getChildrenCount();
    return n;
  }
};

TEST_F(Labels, SizesFollowTheText) {
  KvLabel* label = KvLabel::create("abc", "Arial");
  ASSERT_NE(label, nullptr);
  // Created without a size, the label takes 24 scaled for the screen, so the expected metrics are
  // measured at that scaled size.
  const int size = VisibleRect::autoFontSize(24);
  EXPECT_EQ(label->getFontSize(), size);
  EXPECT_EQ(label->getContentSize().width, advance("abc", size));
  EXPECT_EQ(label->getContentSize().height, lineHeight(size));
  EXPECT_EQ(label->getLabelTex()->getColor().r, 0);

  // An empty text has no height either; it does not keep one line's worth.
  label->setString("");
  EXPECT_EQ(glyphs(label->getLabelTex()), 0u);
  EXPECT_EQ(label->getContentSize().width, 0);
  EXPECT_EQ(label->getContentSize().height, 0);
}

TEST_F(Labels, RebuildsOnlyOnChange) {
  KvLabelTex* label = KvLabelTex::create("abc", "Arial", 20);
  auto* batch = static_cast<engine::SpriteBatchNode*>(label->getChildren()->objectAtIndex(0));
  engine::Object* first = batch->getChildren()->objectAtIndex(0);
  // The pointer of the first glyph sprite serves as the mark of a rebuild: setting an equal string
  // has to leave the same object in place.
  label->setString("abc");
  EXPECT_EQ(batch->getChildren()->objectAtIndex(0), first);
  const float x = static_cast<engine::Node*>(batch->getChildren()->objectAtIndex(1))->getPositionX();
  // The second glyph's x was read beforehand because its sprite is replaced here. The label has no
  // box to align in, so the new sprite stands at the same x.
  label->setHorizontalAlignment(2);  // rebuilt, not moved
  EXPECT_NE(batch->getChildren()->objectAtIndex(0), first);
  EXPECT_EQ(static_cast<engine::Node*>(batch->getChildren()->objectAtIndex(1))->getPositionX(), x);
}

TEST_F(Labels, WrapsInItsBox) {
  const int size = 20, w = advance("W", size);
  // Three W fit into 3.5 widths, so ten of them take lines of 3, 3, 3 and 1. The extra half keeps
  // the limit away from an exact multiple, where rounding could tip a glyph over.
  const float width = w * 3.5f;
  KvLabel* label = KvLabel::create("WWWWWWWWWW", "Arial", size, engine::Color3B(255, 255, 255), Size());
  label->setDimensions(Size(width, 0));
  // The width is that of the box, 3.5 glyphs, not that of the longest line, which is 3.
  EXPECT_EQ(label->getContentSize().width, width);
  EXPECT_EQ(label->getContentSize().height, 4 * lineHeight(size));
  EXPECT_EQ(label->getDimensions().width, width);
  // Height was passed as 0, but the getter gives back the height the layout arrived at.
  EXPECT_EQ(label->getDimensions().height, 4 * lineHeight(size));
  EXPECT_EQ(glyphs(label->getLabelTex()), 10u);
}

// The atlas draws glyph by glyph what the rasteriser draws as one line.
TEST_F(Labels, DrawnLikeTheSameTextAsOnePicture) {
  // Shows one node alone in a frame and returns the pixels. Anchor and position are forced to the
  // same values for both kinds of label so that their pictures line up, and the node is removed
  // again so the next one is not drawn over it.
  auto drawn = [this](engine::Node* node) {
    node->setAnchorPoint(engine::Point(0, 0));
    node->setPosition(2, 20);
    scene->addChild(node);
    frame();
    std::vector<unsigned char> rgba = frameRGBA();
    scene->removeChild(node);
    return rgba;
  };
  const auto atlas = drawn(KvLabelTex::create("Hand 42", "Arial", 16));
  const auto picture = drawn(engine::LabelTTF::create("Hand 42", "Arial", 16));
  ASSERT_EQ(atlas.size(), picture.size());
  int off = 0, ink = 0;
  for (size_t i = 0; i < atlas.size(); i += 4) {
    // Steps over whole pixels, so just the red byte is compared. The ink count makes sure there is
    // text in the picture; two blank frames would otherwise agree perfectly.
    ink += picture[i] > 128;
    off += std::abs(atlas[i] - picture[i]) > 8;
  }
  EXPECT_GT(ink, 30);
  EXPECT_LE(off, static_cast<int>(atlas.size() / 4 / 200)) << off;  // at most 0.5 % of the pixels
}

}  // namespace
