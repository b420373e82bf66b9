// The glyph atlas on a real context: cells and pages, a repeat that draws nothing, code points as
// keys, clamped sizes, pages read back with every glyph inside its cell, and both layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/gl/GLStateCache.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/TextRasteriser.h"
#include "engine/text/Utf8.h"
#include "framework/orvane/ui/FontMapRender.h"
#include "framework/orvane/ui/KvSharedFontManager.h"
#include "tests/sprites/SpriteFixture.h"
#include "tests/ui/TextMetrics.h"

namespace {

using texttest::advance;
using texttest::lineHeight;
using engine::Point;
using engine::Size;

class Atlas : public spritetest::SpriteTest {
 protected:
  void TearDown() override {
    KvSharedFontManager::destroyKvSharedFontManager();
    engine::FontLibrary::destroyInstance();
    SpriteTest::TearDown();
  }
  KvSharedFontManager* fonts() { return KvSharedFontManager::sharedKvSharedFontManager(); }
  fontData glyph(int size, char32_t code) {
    std::string bytes;
    engine::utf8::append(bytes, code);
    return fonts()->getFontInfo("Arial", size, code, bytes.c_str());
  }
};

TEST_F(Atlas, CellsAndPages) {
  const struct {
    int size, cellWidth;
  } widths[] = {{20, 24}, {24, 36}, {21, 25}, {22, 33}, {171, 256}};
  for (const auto& w : widths) {
    fontData d = glyph(w.size, 'A');
    EXPECT_EQ(d.cellWidth, w.cellWidth) << w.size;
    EXPECT_EQ(d.cellHeight, lineHeight(w.size) + 4) << w.size;
    EXPECT_LE(d.glyphWidth, d.cellWidth);
  }
  // Page roll-over: the glyph after a full page opens the next one at slot 0.
  const int size = 30;
  const fontData first = glyph(size, 0x4E00);
  const int capacity = (256 / first.cellWidth) * (256 / first.cellHeight);
  for (int i = 1; i < capacity; ++i) EXPECT_EQ(glyph(size, 0x4E00 + i).pageIndex, 0u);
  const fontData next = glyph(size, 0x4E00 + capacity);
  EXPECT_EQ(next.pageIndex, 1u);
  EXPECT_EQ(next.slot, 0);
  EXPECT_NE(next.texture, first.texture);
  EXPECT_EQ(fonts()->getFontMapRenderManagerSize(size), 2u);
  EXPECT_EQ(fonts()->getFontMapRenderManagerSize(99), 1u);
}

TEST_F(Atlas, EachGlyphIsDrawnOnce) {
  engine::GLStateCache::resetCounters();
  const fontData a = glyph(20, 'a');
  EXPECT_GT(engine::GLStateCache::getDrawCalls(), 0u);
  engine::GLStateCache::resetCounters();
  const fontData again = glyph(20, 'a');
  EXPECT_EQ(engine::GLStateCache::getDrawCalls(), 0u);
  EXPECT_EQ(again.slot, a.slot);
  EXPECT_EQ(again.texture, a.texture);
  // Another size: another page set.
  const fontData big = glyph(24, 'a');
  EXPECT_NE(big.texture, a.texture);
  // Two emoji that share a leading surrogate are two glyphs.
  EXPECT_NE(glyph(20, 0x1F600).slot, glyph(20, 0x1F601).slot);
}

TEST_F(Atlas, SizesOutsideThePageAreClamped) {
  log.clear();
  EXPECT_EQ(glyph(200, 'a').cellWidth, 256);
  EXPECT_EQ(glyph(200, 'b').cellWidth, 256);
  EXPECT_EQ(glyph(0, 'a').cellWidth, 5);
  EXPECT_EQ(log.lines().size(), 2u);  // once per size asked for
}

TEST_F(Atlas, PagesHoldEachGlyphInsideItsCell) {
  const char* text = "Wg\xE4\xB8\xAD|j@";
  std::vector<fontData> glyphs;
  for (size_t pos = 0, n = std::strlen(text); pos < n;) {
    char32_t code = engine::utf8::next(text, n, pos);
    glyphs.push_back(glyph(24, code));
  }
  for (const auto& d : glyphs) ASSERT_EQ(d.texture, glyphs[0].texture);
  // The page copied into a render texture of its size and read back (top row first); a cell's
  // rows run up from its lower-left corner.
  std::vector<unsigned char> rgba;
  engine::RenderTexture* copy = engine::RenderTexture::create(256, 256);
  engine::Sprite* whole = engine::Sprite::createWithTexture(glyphs[0].texture);
  whole->setAnchorPoint(Point(0, 0));
  whole->setFlipY(true);
  whole->setBlendFunc({GL_ONE, GL_ZERO});
  copy->beginWithClear(0, 0, 0, 0);
  whole->visit();
  copy->end();
  ASSERT_TRUE(copy->readPixels(rgba));
  const int columns = 256 / glyphs[0].cellWidth;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const fontData& d = glyphs[i];
    const int x0 = (d.slot % columns) * d.cellWidth, y0 = (d.slot / columns) * d.cellHeight;
    int inside = 0, outside = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const int alpha = rgba[(static_cast<size_t>(255 - y) * 256 + x) * 4 + 3];  // y up from the bottom
        if (alpha < 64) continue;
        const bool inCell = x >= x0 && x < x0 + d.cellWidth && y >= y0 && y < y0 + d.cellHeight;
        if (inCell) ++inside;
        // Ink outside every cell of this page would be a misplaced glyph.
        bool inAny = false;
        for (const auto& o : glyphs) {
          const int ox = (o.slot % columns) * o.cellWidth, oy = (o.slot / columns) * o.cellHeight;
          inAny = inAny || (x >= ox && x < ox + o.glyphWidth && y >= oy && y < oy + o.glyphHeight);
        }
        if (!inAny) ++outside;
      }
    }
    EXPECT_GT(inside, 5) << i;
    EXPECT_EQ(outside, 0) << i;
  }
}

TEST_F(Atlas, SpriteLists) {
  const struct {
    const char* text;
    unsigned count;
  } cases[] = {{"a\nb", 2}, {"a\tb", 3}, {"a\rb", 2}, {"\xE4\xB8\xAD\xF0\x9F\x98\x80", 2}, {"a\xE4\xB8", 2}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(fonts()->getSpriteList("Arial", 20, c.text)->count(), c.count) << c.text;
}

TEST_F(Atlas, PlainLayout) {
  engine::Array* nodes = engine::Array::create();
  const engine::Color3B red(255, 0, 0);
  const int w = advance("W", 20), h = lineHeight(20);
  // Wrapping: as many W as fit in 3.5 glyph widths per line.
  Size size = fonts()->updateBatchNodeSprite(nodes, "Arial", 20, "WWWWWWW", Size(w * 3.5f, 0), red);
  EXPECT_EQ(size.width, w * 3.5f);
  EXPECT_EQ(size.height, 3 * h);
  auto* batch = static_cast<engine::SpriteBatchNode*>(nodes->objectAtIndex(0));
  ASSERT_EQ(batch->getChildrenCount(), 7u);
  // Lines run down from the top of the box: the first at the top, none below 0.
  auto* firstGlyph = static_cast<engine::Sprite*>(batch->getChildren()->objectAtIndex(0));
  auto* lastGlyph = static_cast<engine::Sprite*>(batch->getChildren()->objectAtIndex(6));
  EXPECT_EQ(firstGlyph->getPositionY(), 2 * h);
  EXPECT_EQ(lastGlyph->getPositionY(), 0);
  EXPECT_EQ(lastGlyph->getPositionX(), 0);
  // A byte-order mark is not laid out.
  size = fonts()->updateBatchNodeSprite(nodes, "Arial", 20, "\xEF\xBB\xBF" "ab", Size(), red);
  EXPECT_EQ(size.width, advance("ab", 20));
  EXPECT_EQ(batch->getChildrenCount(), 2u);
  // One glyph wider than the wrapping width stays on the line.
  size = fonts()->updateBatchNodeSprite(nodes, "Arial", 20, "W", Size(w / 2.0f, 0), red);
  EXPECT_EQ(size.height, h);
  EXPECT_EQ(fonts()->updateBatchNodeSprite(nodes, "Arial", 20, "", Size(), red).width, 0);
  EXPECT_EQ(batch->getChildrenCount(), 0u);
}

// Where a sprite of the flow shows, in the caller's space (the batch nodes carry the lines' rise).
Point shown(engine::Sprite* sprite) {
  return sprite->getPosition() + sprite->getParent()->getPosition();
}

TEST_F(Atlas, RichFlowContinuesAfterTheCursor) {
  engine::Array* nodes = engine::Array::create();
  engine::Sprite* cursor = engine::Sprite::create();
  auto run = [](const char* text, int size) {
    uFormatData r;
    r.text.emplace();
    r.text->text = text;
    r.text->fontSize = size;
    return r;
  };
  fonts()->updateRichTextBatchNodeSprite({run("ab", 20)}, nodes, Size(), cursor);
  EXPECT_EQ(cursor->getPositionX(), advance("a", 20));
  EXPECT_EQ(cursor->getContentSize().width, advance("b", 20));
  Size size = fonts()->updateRichTextBatchNodeSprite({run("c", 20)}, nodes, Size(), cursor);
  auto* batch = static_cast<engine::SpriteBatchNode*>(nodes->objectAtIndex(0));
  auto* c = static_cast<engine::Sprite*>(batch->getChildren()->lastObject());
  EXPECT_EQ(shown(c).x, advance("ab", 20));
  EXPECT_EQ(shown(c).y, 0);
  EXPECT_EQ(size.width, advance("abc", 20));
  EXPECT_EQ(size.height, lineHeight(20));

  // A line feed, then a taller glyph: the earlier line rises by the difference, the current stays at 0.
  fonts()->updateRichTextBatchNodeSprite({run("\nx", 20)}, nodes, Size(), cursor);
  auto* a = static_cast<engine::Sprite*>(batch->getChildren()->objectAtIndex(0));
  EXPECT_EQ(shown(a).y, lineHeight(20));
  fonts()->updateRichTextBatchNodeSprite({run("Y", 40)}, nodes, Size(), cursor);
  EXPECT_EQ(shown(a).y, lineHeight(40));
  auto* x = static_cast<engine::Sprite*>(batch->getChildren()->objectAtIndex(3));
  EXPECT_EQ(shown(x).y, 0);
  EXPECT_EQ(shown(x).x, 0);
  // Nothing to flow changes nothing.
  EXPECT_EQ(fonts()->updateRichTextBatchNodeSprite({}, nodes, Size(), cursor).width, 0);
}

}  // namespace
