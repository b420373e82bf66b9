// Sprite sheets: frames read with their geometry, frames that do not read or reach outside the
// texture left out with a log line, bad sheets refused, lookups, removal by sheet and loading again,
// and a sheet frame drawn.
#include <gtest/gtest.h>

#include <functional>

#include "engine/platform/PlistReader.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/sprites/SpriteFixture.h"

using namespace spritetest;
using engine::Rect;
using engine::Size;
using engine::SpriteFrame;
using engine::SpriteFrameCache;

namespace {

// Builds one frame's key and dictionary. Geometry strings go in exactly as given, which lets tests
// write broken ones, and entries can be joined with + before sheetText wraps them. Names and
// values are not escaped for XML.
std::string frameEntry(const std::string& name, const std::string& frame, bool rotated,
                       const std::string& offset = "{0,0}", const std::string& sourceSize = "") {
  std::string e = "<key>" + name + "</key><dict><key>frame</key><string>" + frame + "</string>" +
                  "<key>offset</key><string>" + offset + "</string><key>rotated</key>" +
                  (rotated ? "<true/>" : "<false/>");
  // With no sourceSize key the reader takes the frame's own size, so upright.png at 4 x 4 reports
  // an original size of 4 x 4.
  if (!sourceSize.empty()) e += "<key>sourceSize</key><string>" + sourceSize + "</string>";
  return e + "</dict>";
}

// Both arguments are ready-made XML fragments: the frames may be several frameEntry results in a
// row, the metadata usually comes from meta.
std::string sheetText(const std::string& frames, const std::string& metadata) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
         "</dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>";
}

// Format 2 is the one the cache accepts; other values serve the refusal tests. The texture name is
// taken relative to the sheet's folder, so quadrants.png means the picture SetUp writes to ui/.
std::string meta(const std::string& texture, int format = 2) {
  return "<key>format</key><integer>" + std::to_string(format) + "</integer><key>textureFileName</key><string>" +
         texture + "</string>";
}

// Fixture for tests that go through the shared cache. SetUp puts the 8 x 4 picture in ui/, each
// test then writes its sheets beside it and loads them by the path writeSheet returns. That same
// path is the key for isSheetLoaded and for removal.
class SheetTest : public SpriteTest {
 protected:
  // The file utilities log every read; these are the cache's own lines.
  size_t cacheLines() const {
    size_t n = 0;
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test; the bool adds 0 or 1.
    for (const std::string& line : log.texts()) n += line.rfind("SpriteFrameCache: ", 0) == 0;
    return n;
  }
  void SetUp() override {
    SpriteTest::SetUp();
    const std::vector<unsigned char> png = quadrantSheet().png();
    ASSERT_FALSE(png.empty());
    env.writeWritable("ui/quadrants.png", std::string(png.begin(), png.end()));
  }
  SpriteFrameCache* cache() { return SpriteFrameCache::sharedSpriteFrameCache(); }
  std::string writeSheet(const std::string& name, const std::string& text) {
    return env.writeWritable("ui/" + name, text);
  }
  // Writes the sheet without loading it. The upright frame takes the left half of the texture and
  // the turned one the right half, while the trimmed one is a 2 x 2 part of an 8 x 8 picture. Its
  // spaces inside the braces check that the geometry parser accepts them.
  std::string goodSheet() {
    return writeSheet(
        "good.plist",
        sheetText(frameEntry("upright.png", "{{0,0},{4,4}}", false) + frameEntry("turned.png", "{{4,0},{4,4}}", true) +
                      frameEntry("trimmed.png", "{ {2, 2}, {2, 2} }", false, "{2,-1}", "{8,8}"),
                  meta("quadrants.png")));
  }
};

TEST_F(SheetTest, FramesCarryTheirGeometryAndMissingNamesGiveNull) {
  ASSERT_TRUE(cache()->addSpriteFramesWithFile(goodSheet())) << ::testing::PrintToString(log.texts());
  const struct {
    const char* name;
    Rect rect;
    bool rotated;
    engine::Point offset;
    Size original;
  } cases[] = {
      {"upright.png", Rect(0, 0, 4, 4), false, engine::Point(), Size(4, 4)},
      {"turned.png", Rect(4, 0, 4, 4), true, engine::Point(), Size(4, 4)},
      {"trimmed.png", Rect(2, 2, 2, 2), false, engine::Point(2, -1), Size(8, 8)},
  };
  for (const auto& c : cases) {
    SpriteFrame* f = cache()->spriteFrameByName(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->getRect(), c.rect) << c.name;
    EXPECT_EQ(f->isRotated(), c.rotated) << c.name;
    EXPECT_EQ(f->getOffset(), c.offset) << c.name;
    EXPECT_EQ(f->getOriginalSize(), c.original) << c.name;
    ASSERT_NE(f->getTexture(), nullptr) << c.name;
    EXPECT_EQ(f->getTexture()->getContentSize(), Size(8, 4)) << c.name;
  }
  // The count has to be zero after the load and three successful lookups, so the single line
  // counted below can come only from the failed lookup.
  EXPECT_EQ(cacheLines(), 0u) << ::testing::PrintToString(log.texts());
  EXPECT_EQ(cache()->spriteFrameByName("absent.png"), nullptr);
  EXPECT_EQ(cacheLines(), 1u);
  EXPECT_TRUE(log.contains("SpriteFrameCache: no frame named absent.png"));
}

// The 4 x 4 frame scaled by 8 covers 16..48 both ways, which puts the quadrant centres at 24 and
// 40. With y counted from the bottom, 40 is the upper row.
TEST_F(SheetTest, ARotatedSheetFrameDrawsUpright) {
  ASSERT_TRUE(cache()->addSpriteFramesWithFile(goodSheet()));
  engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("turned.png");
  ASSERT_NE(sprite, nullptr);
  sprite->setPosition(32, 32);
  sprite->setScale(8.f);
  scene->addChild(sprite);
  EXPECT_EQ(frame(), 1u);
  EXPECT_TRUE(near(pixel(24, 40), kRed));
  EXPECT_TRUE(near(pixel(40, 40), kGreen));
  EXPECT_TRUE(near(pixel(24, 24), kBlue));
  EXPECT_TRUE(near(pixel(40, 24), kWhite));
  EXPECT_TRUE(sprite->isFrameDisplayed(cache()->spriteFrameByName("turned.png")));
  // Both frames are 4 x 4 on the same texture, so size and texture alone would not tell them
  // apart.
  EXPECT_FALSE(sprite->isFrameDisplayed(cache()->spriteFrameByName("upright.png")));
}

// Geometry fails in two ways. Some of it parses but leaves the texture, as wide.png does with 5 +
// 4 = 9 over a width of 8; some does not count as readable at all. A negative origin belongs to
// the first kind, a negative size to the second.
TEST_F(SheetTest, FramesThatDoNotFitAreLeftOutWithALogLineEach) {
  const struct {
    const char* name;
    std::string frame;
    bool rotated;
    std::string sourceSize;
    const char* line;
  } bad[] = {
      {"wide.png", "{{5,0},{4,4}}", false, "", "frame wide.png reaches outside the 8x4 texture"},
      {"tall.png", "{{0,1},{4,4}}", false, "", "frame tall.png reaches outside the 8x4 texture"},
      // 4 x 2 as shown, stored turned it covers 2 x 4 texels from (7, 0).
      {"turned-out.png", "{{7,0},{4,2}}", true, "", "frame turned-out.png reaches outside the 8x4 texture"},
      {"negative.png", "{{-1,0},{2,2}}", false, "", "frame negative.png reaches outside the 8x4 texture"},
      {"garbled.png", "{{0,0},{2}}", false, "", "frame garbled.png has unreadable geometry"},
      {"trailing.png", "{{0,0},{2,2}}x", false, "", "frame trailing.png has unreadable geometry"},
      {"huge.png", "{{0,0},{1e300,2}}", false, "", "frame huge.png has unreadable geometry"},
      {"not-a-number.png", "{{nan,0},{2,2}}", false, "", "frame not-a-number.png has unreadable geometry"},
      {"negative-size.png", "{{0,0},{-2,2}}", false, "", "frame negative-size.png has unreadable geometry"},
      {"bad-source.png", "{{0,0},{2,2}}", false, "{8}", "frame bad-source.png has unreadable geometry"},
  };
  // Shown as 2 x 4 but stored turned, it covers 4 x 2 texels from (4, 0) and ends exactly at 8.
  // Touching the edge is allowed.
  std::string frames = frameEntry("fits.png", "{{4,0},{2,4}}", true);
  for (const auto& b : bad) frames += frameEntry(b.name, b.frame, b.rotated, "{0,0}", b.sourceSize);
  // The load still succeeds: bad frames are dropped one by one and do not fail the sheet.
  ASSERT_TRUE(cache()->addSpriteFramesWithFile(writeSheet("mixed.plist", sheetText(frames, meta("quadrants.png")))));
  EXPECT_NE(cache()->spriteFrameByName("fits.png"), nullptr);
  // Counted before the lookups at the end, because each lookup of a missing name logs a line of
  // its own.
  EXPECT_EQ(cacheLines(), std::size(bad)) << ::testing::PrintToString(log.texts());
  for (const auto& b : bad)
    EXPECT_TRUE(log.contains(b.line)) << b.name << ": " << ::testing::PrintToString(log.texts());
  for (const auto& b : bad) EXPECT_EQ(cache()->spriteFrameByName(b.name), nullptr) << b.name;
}

// The path climbs.plist names leads back to a picture that exists, so the refusal is about the
// form of the path and not about a missing file. A sheet without a format key is reported as
// format -1.
TEST_F(SheetTest, BadSheetsAreRefusedWithOneLogLine) {
  // This frame is valid in itself, so each refusal comes from the sheet around it.
  const std::string frames = frameEntry("a.png", "{{0,0},{2,2}}", false);
  const struct {
    const char* name;
    std::string text;
    const char* line;
  } cases[] = {
      {"format1.plist", sheetText(frames, meta("quadrants.png", 1)), "is no format-2 sprite sheet (format 1)"},
      {"noformat.plist", sheetText(frames, "<key>textureFileName</key><string>quadrants.png</string>"),
       "is no format-2 sprite sheet (format -1)"},
      {"notxml.plist", "frames = a.png", "PlistReader"},
      {"climbs.plist", sheetText(frames, meta("../ui/quadrants.png")), "names texture ../ui/quadrants.png outside"},
      {"absolute.plist", sheetText(frames, meta("/etc/passwd")), "names texture /etc/passwd outside"},
      {"notexture.plist", sheetText(frames, meta("missing.png")), "missing.png"},
  };
  for (const auto& c : cases) {
    // Clearing here ties the expected line and the count to the current case.
    log.clear();
    const std::string path = writeSheet(c.name, c.text);
    EXPECT_FALSE(cache()->addSpriteFramesWithFile(path)) << c.name;
    EXPECT_FALSE(cache()->isSheetLoaded(path)) << c.name;
    EXPECT_TRUE(log.contains(c.line)) << c.name << ": " << ::testing::PrintToString(log.texts());
    // At most one, not exactly one: the line for notxml.plist comes from the plist reader, which
    // does not use the cache's prefix.
    EXPECT_LE(cacheLines(), 1u) << c.name << ": " << ::testing::PrintToString(log.texts());
  }
  log.clear();
  EXPECT_FALSE(cache()->addSpriteFramesWithFile("ui/absent.plist"));
  // None of the refused sheets may have left its frame behind, even though each defined a.png or
  // tried to.
  EXPECT_EQ(cache()->spriteFrameByName("a.png"), nullptr);
}

// Follows two sheets on the same picture and one frame added by hand through loading, removal and
// reloading. The steps build on each other: the frame held in single is later used to take over a
// name from the first sheet.
TEST_F(SheetTest, SheetsAreRemovedAsAWholeAndLoadAgain) {
  const std::string good = goodSheet();
  // Without a texture name the texture is the sheet's name with .png, beside it.
  const std::string other = env.writeWritable(
      "ui/quadrants.plist",
      sheetText(frameEntry("other.png", "{{0,0},{2,2}}", false), "<key>format</key><integer>2</integer>"));
  ASSERT_TRUE(cache()->addSpriteFramesWithFile(good));
  ASSERT_TRUE(cache()->addSpriteFramesWithFile(other)) << ::testing::PrintToString(log.texts());
  SpriteFrame* single =
      SpriteFrame::createWithTexture(cache()->spriteFrameByName("upright.png")->getTexture(), Rect(0, 0, 1, 1));
  cache()->addSpriteFrame(single, "single.png");
  // A sheet loaded already is not read again.
  SpriteFrame* before = cache()->spriteFrameByName("upright.png");
  EXPECT_TRUE(cache()->addSpriteFramesWithFile(good));
  // Comparing pointers shows that the second load built no new frame object.
  EXPECT_EQ(cache()->spriteFrameByName("upright.png"), before);

  // A frame a sprite shows stays valid after its sheet goes.
  before->retain();
  // Removal takes the three names this sheet brought in and nothing else, so other.png and the
  // hand-added single.png must survive it.
  cache()->removeSpriteFramesFromFile(good);
  EXPECT_FALSE(cache()->isSheetLoaded(good));
  log.clear();
  for (const char* name : {"upright.png", "turned.png", "trimmed.png"}) {
    EXPECT_EQ(cache()->spriteFrameByName(name), nullptr) << name;
  }
  EXPECT_NE(cache()->spriteFrameByName("other.png"), nullptr);
  EXPECT_EQ(cache()->spriteFrameByName("single.png"), single);
  EXPECT_EQ(before->getRect(), Rect(0, 0, 4, 4));
  // Balances the retain above; the frame is not used after this.
  before->release();

  // Removal also cleared the loaded mark. Had it stayed, this call would return true without
  // reading the file and upright.png would still be missing.
  ASSERT_TRUE(cache()->addSpriteFramesWithFile(good));
  EXPECT_NE(cache()->spriteFrameByName("upright.png"), nullptr);

  // A frame replaced by one of another sheet goes with that sheet, not with the first.
  cache()->addSpriteFrame(single, "turned.png");
  // The sheet listed turned.png, but the name now belongs to another frame, so removal must go by
  // who supplied the frame and not by name alone.
  cache()->removeSpriteFramesFromFile(good);
  EXPECT_EQ(cache()->spriteFrameByName("turned.png"), single);

  // Frames still waiting in the autorelease pool have a reference besides the cache's and would
  // count as used. Draining first leaves other.png held by the cache alone.
  engine::PoolManager::sharedPoolManager()->drain();
  cache()->removeUnusedSpriteFrames();
  EXPECT_EQ(cache()->spriteFrameByName("other.png"), nullptr);
  cache()->removeSpriteFrames();
  log.clear();
  EXPECT_EQ(cache()->spriteFrameByName("turned.png"), nullptr);
}

// readSheet needs only a parsed plist and a texture size, so this runs without the fixture or a GL
// context, and x.png need not exist.
TEST(SheetReaderTest, ReadsWithoutATexture) {
  kvtest::LogCapture log;
  const engine::PlistValue sheet = engine::PlistReader::parse(sheetText(
      frameEntry("a.png", "{{0,0},{16,16}}", false) + frameEntry("b.png", "{{16,0},{16,32}}", true), meta("x.png")));
  std::vector<SpriteFrameCache::SheetFrame> frames;
  // Frame b is shown as 16 x 32 and stored turned as 32 x 16, so from x 16 it ends exactly at 48.
  // Read unturned, its height of 32 would exceed the 16 available.
  EXPECT_TRUE(SpriteFrameCache::readSheet(sheet, Size(48, 16), "memory", &frames));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].name, "b.png");
  EXPECT_TRUE(frames[1].rotated);
  // The fallback source size is the size as shown, not the swapped size it has in the texture.
  EXPECT_EQ(frames[1].sourceSize, Size(16, 32));
  // Checked before the failing read below, which does log.
  EXPECT_TRUE(log.lines().empty());
  // An empty value has no format and is refused. The label passed in stands where a file path
  // would in the log line.
  EXPECT_FALSE(SpriteFrameCache::readSheet(engine::PlistValue(), Size(48, 16), "memory", &frames));
  EXPECT_TRUE(log.contains("SpriteFrameCache: memory is no format-2 sprite sheet"));
}

}  // namespace
