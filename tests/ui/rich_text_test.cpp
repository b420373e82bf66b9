// Rich labels and rich boxes laid out with measured glyphs: wrapping, colours, line feeds across
// appends, links touched through the dispatcher (handlers that clear the label included),
// underline pixels, alignment, images, and lines that keep their places as text is appended.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/director/TouchDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/script/LuaEngine.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/TextRasteriser.h"
#include "framework/orvane/ui/KvRichBox.h"
#include "framework/orvane/ui/KvRichLabel.h"
#include "framework/orvane/ui/KvSharedFontManager.h"
#include "tests/sprites/SpriteFixture.h"
#include "tests/ui/TextMetrics.h"

namespace {

using texttest::advance;
using texttest::lineHeight;
using engine::Point;
using engine::Size;

class RichText : public spritetest::SpriteTest {
 protected:
  // These singletons are shared by the tests, so fonts and script globals such as the list of
  // calls would otherwise carry over. The engine is detached from its manager before it is purged,
  // and the base class comes last.
  void TearDown() override {
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    engine::LuaEngine::purgeDefaultEngine();
    KvSharedFontManager::destroyKvSharedFontManager();
    engine::FontLibrary::destroyInstance();
    SpriteTest::TearDown();
  }
  // Every glyph of the label, in the order appended, with where it shows in the label's space.
  static std::vector<engine::Sprite*> glyphs(engine::Node* label) {
    std::vector<engine::Sprite*> out;
    for (engine::Object* o : label->getChildren()->data()) {
      // Sprites that are direct children of the label are skipped; only those inside a batch count
      // as glyphs. A batch may have no child list yet, hence the check for null below.
      if (auto* batch = dynamic_cast<engine::SpriteBatchNode*>(o)) {
        for (engine::Object* g : batch->getChildren() ? batch->getChildren()->data() : std::vector<engine::Object*>{})
          out.push_back(static_cast<engine::Sprite*>(g));
      }
    }
    return out;
  }
  // Adding the two positions is enough because a glyph sits exactly two levels below the label.
  // The lowest line has y 0 and earlier lines lie above it.
  static Point shown(engine::Sprite* s) { return s->getPosition() + s->getParent()->getPosition(); }

  // Each call installs the same default engine again, so the recorder and the counter work on one
  // Lua state and see the same globals.
  lua_State* scripts() {
    engine::LuaEngine* e = engine::LuaEngine::defaultEngine();
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(e);
    return e->getLuaStack()->getLuaState();
  }
  // A handler that records each call's data in the global list "calls".
  engine::ScriptHandler recorder(const char* extra = "") {
    // Running this chunk also empties the list, so a new recorder starts the count at zero. The
    // extra code runs after the call has been recorded.
    lua_State* L = scripts();
    const std::string code = std::string("calls = {}\nreturn function(data, touch) calls[#calls + 1] = data ") +
                             extra + " end";
    EXPECT_EQ(luaL_dostring(L, code.c_str()), 0);
    // The handler is made from the function on top of the stack, so the pop has to come after it.
    engine::ScriptHandler handler(L, -1);
    lua_pop(L, 1);
    return handler;
  }
  int calls() {
    lua_State* L = scripts();
    // Needs a recorder to have been made first in the test: without the list, taking its length is
    // a Lua error.
    luaL_dostring(L, "return #calls");
    int n = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return n;
  }
  // Begins and ends a touch with the same id at one point. The result tells whether the beginning
  // was taken, not whether a link was hit.
  bool tap(float x, float y) {
    auto* touches = engine::Director::getInstance()->getTouchDispatcher();
    bool taken = touches->handleTouch(engine::TouchPhase::Began, 1, x, y);
    touches->handleTouch(engine::TouchPhase::Ended, 1, x, y);
    return taken;
  }
};

TEST_F(RichText, WrapsAtItsWidth) {
  const int w = advance("W", 16);
  KvRichLabel* label = KvRichLabel::create();
  // Five and a half glyphs wide: five fit and the sixth wraps, so of the eight glyphs, index 4
  // ends the first line and index 5 starts the second. The half keeps the limit well away from a
  // glyph's edge.
  label->setDimensions(Size(w * 5.5f, 0));
  label->appendFormatText("WWWWWWWW");
  auto g = glyphs(label);
  ASSERT_EQ(g.size(), 8u);
  EXPECT_EQ(shown(g[4]).y, lineHeight(16));  // the first line rose above the second
  EXPECT_EQ(shown(g[5]).y, 0);
  EXPECT_EQ(shown(g[5]).x, 0);
  // The width reported is the one that was set, not the five glyphs the longest line takes up.
  EXPECT_EQ(label->getContentSize().width, w * 5.5f);
  EXPECT_EQ(label->getContentSize().height, 2 * lineHeight(16));
  // A glyph wider than the width stays on the line it starts.
  KvRichLabel* narrow = KvRichLabel::create();
  narrow->setDimensions(Size(w / 2.0f, 0));
  narrow->appendFormatText("W");
  EXPECT_EQ(narrow->getContentSize().height, lineHeight(16));
}

TEST_F(RichText, Colours) {
  const struct {
    const char* markup;
    engine::Color3B colour;
  } cases[] = {
      {"<font color='#00FF00'>x</font>", {0, 255, 0}},
      {"<font color='00FF00'>x</font>", {255, 255, 255}},
      {"<font color=''>x</font>", {255, 255, 255}},
      {"<font color='#0000ff'><font color='#FF0000'>x</font></font>", {255, 0, 0}},
      {"x", {255, 255, 255}},
  };
  for (const auto& c : cases) {
    KvRichLabel* label = KvRichLabel::create();
    label->appendFormatText(c.markup);
    auto g = glyphs(label);
    ASSERT_EQ(g.size(), 1u) << c.markup;
    EXPECT_EQ(g[0]->getColor().r, c.colour.r) << c.markup;
    EXPECT_EQ(g[0]->getColor().g, c.colour.g) << c.markup;
    EXPECT_EQ(g[0]->getColor().b, c.colour.b) << c.markup;
  }
  // Sizes that are no positive number fall back to the default; huge ones clamp.
  KvRichLabel* label = KvRichLabel::create();
  // The three sizes cover text that is no number, a negative number and one far above the maximum.
  label->appendFormatText("<font size='abc'>a</font><font size='-3'>b</font><font size='1e9'>c</font>");
  auto g = glyphs(label);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0]->getContentSize().height, lineHeight(16));
  EXPECT_EQ(g[1]->getContentSize().height, lineHeight(16));
  EXPECT_EQ(g[2]->getContentSize().height, lineHeight(KvSharedFontManager::kMaxFontSize));
}

TEST_F(RichText, LineFeedsAcrossAppends) {
  KvRichLabel* label = KvRichLabel::create();
  label->setGaps(3);
  label->appendFormatText("a");
  label->appendFormatText("\nb");
  auto g = glyphs(label);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(shown(g[1]).y, 0);
  EXPECT_EQ(shown(g[0]).y, lineHeight(16) + 3);
  // The gap is counted once for each line, the last included, so two lines make twice the line
  // height plus 3.
  EXPECT_EQ(label->getContentSize().height, 2 * (lineHeight(16) + 3));
  // Many lines: every glyph stays inside the content box.
  for (int i = 0; i < 5; ++i) label->appendFormatText("\nc");
  // Seven lines now: the first stands six steps up, and one more step, its own height and gap,
  // reaches the top of the box exactly.
  EXPECT_EQ(shown(glyphs(label)[0]).y + lineHeight(16) + 3, label->getContentSize().height);
  // A line feed before any glyph is an empty line of the default size, not a negative one.
  KvRichLabel* leading = KvRichLabel::create();
  leading->appendFormatText("<br>x");
  EXPECT_GE(leading->getContentSize().height, lineHeight(16));
}

TEST_F(RichText, LinesKeepTheirPlacesAsTextGrows) {
  KvRichLabel* label = KvRichLabel::create();
  for (int i = 0; i < 300; ++i) label->appendFormatText("x<br>");
  label->appendFormatText("last");
  auto g = glyphs(label);
  ASSERT_EQ(g.size(), 304u);
  EXPECT_EQ(shown(g[0]).y, 300 * lineHeight(16));
  EXPECT_EQ(shown(g[299]).y, lineHeight(16));
  EXPECT_EQ(shown(g.back()).y, 0);
}

TEST_F(RichText, RightAlignedPieces) {
  KvRichLabel* label = KvRichLabel::create();
  label->setDimensions(Size(100, 0));
  label->appendFormatText("<alignment type='right'>ab</alignment>");
  auto g = glyphs(label);
  ASSERT_EQ(g.size(), 2u);
  // Placed from the last character: b ends at 100, a ends where b starts.
  engine::Sprite* b = g[0];
  engine::Sprite* a = g[1];
  EXPECT_EQ(shown(b).x + b->getContentSize().width, 100);
  EXPECT_EQ(shown(a).x + a->getContentSize().width, shown(b).x);
}

TEST_F(RichText, LinksAnswerTouches) {
  KvRichLabel* label = KvRichLabel::create();
  // With the anchor and the position both at the origin, distances measured inside the label can
  // be passed to tap unchanged.
  label->setAnchorPoint(Point(0, 0));
  label->setPosition(0, 0);
  scene->addChild(label);
  label->setEventHandler(recorder());
  label->appendFormatText("<a data='go'>ab</a>cd");
  frame();
  const int h = lineHeight(16);
  EXPECT_TRUE(tap(advance("a", 16) / 2.0f, h / 2.0f));
  EXPECT_EQ(calls(), 1);
  // The label takes touches that hit no link, even one far outside its text, so a taken touch
  // doesn't mean a call; the unchanged count is what shows that no link answered.
  EXPECT_TRUE(tap(advance("ab", 16) + 2.0f, h / 2.0f));  // on "c": no link
  EXPECT_EQ(calls(), 1);
  EXPECT_TRUE(tap(500, 500));
  EXPECT_EQ(calls(), 1);
  // One link element over two characters counts as 2, and the plain text after it adds nothing.
  EXPECT_EQ(label->linkCount(), 2u);
}

// A plain C function registered with Lua has no captures, so it finds the label through this
// variable, which must be set before the touch.
KvRichLabel* g_label = nullptr;
int clearLabel(lua_State*) {
  g_label->clearAll();
  return 0;
}

TEST_F(RichText, AHandlerMayClearTheLabel) {
  KvRichLabel* label = KvRichLabel::create();
  label->setAnchorPoint(Point(0, 0));
  scene->addChild(label);
  g_label = label;
  lua_register(scripts(), "clearLabel", clearLabel);
  // The handler empties the label while the label's own touch is still being dispatched, so
  // nothing of the touched link may be needed after the call returns.
  label->setEventHandler(recorder("clearLabel()"));
  label->appendFormatText("<a data='one'>W</a>");
  frame();
  tap(2, 5);
  // The beginning and the end of the touch together give one call, although the link is gone by
  // the time the touch is over.
  EXPECT_EQ(calls(), 1);
  EXPECT_EQ(label->linkCount(), 0u);
  EXPECT_EQ(label->getContentSize().width, 0);
  // One more frame is run with the emptied label still in the scene.
  frame();
}

TEST_F(RichText, UnderlinedLinksDrawALine) {
  KvRichLabel* label = KvRichLabel::create();
  label->setAnchorPoint(Point(0, 0));
  // The offset makes the expected pixels follow directly: the text starts at x 4 and its bottom
  // edge is row 10. The letter n has no descender, so colour in that row can come from an
  // underline but not from the glyphs.
  label->setPosition(4, 10);
  scene->addChild(label);
  label->appendFormatText("<a data='x' line='true'><font color='#FF0000'>nn</font></a>");
  label->appendFormatText("<a data='y'><font color='#00FF00'>nn</font></a>");
  frame();
  const int w = advance("nn", 16);
  // The underline runs along the bottom edge of the red glyphs, the green link has none.
  int red = 0, green = 0;
  for (int x = 4; x < 4 + w; ++x) red += spritetest::near(pixel(x, 10), spritetest::kRed, 40);
  // The second append continues on the same line, so the green link covers the next w columns.
  for (int x = 4 + w; x < 4 + 2 * w; ++x) green += spritetest::near(pixel(x, 10), spritetest::kGreen, 40);
  // Two columns of slack are allowed over the underline's length.
  EXPECT_GE(red, w - 2);
  EXPECT_EQ(green, 0);
}

TEST_F(RichText, MissingImagesAndBadMarkup) {
  KvRichLabel* label = KvRichLabel::create();
  log.clear();
  label->appendFormatText("<img image='nothing.png'/>x");
  EXPECT_TRUE(log.has("Error!KvRichLabel::appendImage with unexist image,nothing.png"));
  // The x after the missing image is still laid out.
  EXPECT_EQ(glyphs(label).size(), 1u);
  KvRichLabel* bad = KvRichLabel::create();
  bad->appendFormatText("<a data='x'>unclosed <font size=3>");
  // The link is never closed and the size has no quotes, so both tags fail and the whole source is
  // shown; its width is that of the source measured as text.
  EXPECT_EQ(bad->getContentSize().width, advance("<a data='x'>unclosed <font size=3>", 16));
  EXPECT_EQ(bad->linkCount(), 0u);
}

TEST_F(RichText, RichBoxFlowsAndStopsWhenGone) {
  KvRichBox* box = KvRichBox::create();
  scene->addChild(box);
  box->appendFormatText("@text=ab;size=20;color=FF0000@");
  box->appendFormatText("@text=c;size=20@@image=icon.png@");
  auto g = glyphs(box);
  ASSERT_EQ(g.size(), 3u);
  // The second append goes on where the first one ended, so c starts right after ab.
  EXPECT_EQ(shown(g[2]).x, advance("ab", 20));
  EXPECT_EQ(g[0]->getColor().r, 255);
  EXPECT_EQ(box->getContentSize().width, advance("abc", 20));
  // Just the runs of the latest append are kept, the text c and the image; the earlier ab is no
  // longer among them.
  EXPECT_EQ(box->getLastRuns().size(), 2u);
  // size=abc reads as 0, which the flow draws at 12.
  box->clearAll();
  box->appendFormatText("@size=abc;text=x@");
  EXPECT_EQ(box->getContentSize().height, lineHeight(12));
  // Removing the box from its parent gives up the scene's reference, so this one keeps it alive
  // for the late append; the release at the end balances it.
  box->retain();
  box->removeFromParent();
  log.clear();
  box->appendFormatText("@text=late@");
  // The log was cleared just before, so this single line comes from appending to a box that is no
  // longer in the scene.
  EXPECT_EQ(log.lines().size(), 1u);
  box->release();
}

}  // namespace
