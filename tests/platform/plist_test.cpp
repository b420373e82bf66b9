/*
 * Feeds property list text to PlistReader and compares the PlistValue tree that comes back, then
 * checks how a PlistValue converts between kinds. Bodies are usually wrapped by plist(), while raw
 * text is passed where the header or the root element is itself under test. A parse error gives a
 * null value and one log line; an empty plist gives null too, so the log is what separates the
 * two. File tests go through FileUtils and therefore follow its choice between loader and bundle.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistReader.h"
#include "tests/support/TableLoader.h"
#include "tests/support/EngineEnv.h"

namespace {

using engine::PlistReader;
using engine::PlistValue;

// Puts the body in as it is, without escaping, so a case can pass broken markup. Each wrapped case
// also takes the parser past an XML declaration and a DOCTYPE.
std::string plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Example//DTD PLIST 1.0//EN\" \"http://example.invalid/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">" +
         body + "</plist>\n";
}

class PlistTest : public kvtest::EngineTest {};

TEST_F(PlistTest, ValueKinds) {
  struct Case {
    std::string xml;
    PlistValue expected;
  } cases[] = {
      {"<string>hello world</string>", PlistValue::makeString("hello world")},
      {"<string>  kept  \n</string>", PlistValue::makeString("  kept  \n")},
      {"<string/>", PlistValue::makeString("")},
      {"<integer>42</integer>", PlistValue::makeInteger(42)},
      {"<integer> -7 </integer>", PlistValue::makeInteger(-7)},
      {"<integer>9223372036854775807</integer>", PlistValue::makeInteger(INT64_MAX)},
      {"<integer>-9223372036854775808</integer>", PlistValue::makeInteger(INT64_MIN)},
      {"<real>3.5</real>", PlistValue::makeReal(3.5)},
      {"<real>-1e-3</real>", PlistValue::makeReal(-1e-3)},
      {"<real>12</real>", PlistValue::makeReal(12)},
      {"<true/>", PlistValue::makeBoolean(true)},
      {"<false/>", PlistValue::makeBoolean(false)},
      {"<true></true>", PlistValue::makeBoolean(true)},
      {"<date>2013-05-01T12:00:00Z</date>", PlistValue::makeDate("2013-05-01T12:00:00Z")},
      {"<data>aGVsbG8=</data>", PlistValue::makeData("hello")},
      {"<data>\n\taGVs\n\tbG8h\n</data>", PlistValue::makeData("hell" "o!")},
      {"<data>AAEC/w==</data>", PlistValue::makeData(std::string("\x00\x01\x02\xff", 4))},
      {"<data>YQ</data>", PlistValue::makeData("a")},
      {"<data></data>", PlistValue::makeData("")},
      {"<array/>", PlistValue::makeArray()},
      {"<dict/>", PlistValue::makeDict()},
      {"<array><integer>1</integer><string>two</string><array><true/></array></array>",
       PlistValue::makeArray({PlistValue::makeInteger(1), PlistValue::makeString("two"),
                              PlistValue::makeArray({PlistValue::makeBoolean(true)})})},
      {"<dict>\n  <key>a</key> <integer>1</integer>\n  <!-- note -->\n  <key>b</key><dict><key>c</key><string>d</string></dict>"
       "</dict>",
       PlistValue::makeDict({{"a", PlistValue::makeInteger(1)},
                             {"b", PlistValue::makeDict({{"c", PlistValue::makeString("d")}})}})},
      {"<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>",
       PlistValue::makeDict({{"k", PlistValue::makeInteger(2)}})},
  };
  // Whitespace is kept in strings but ignored around integers and inside data. "YQ" has no
  // padding: two base64 characters carry 12 bits, of which the first 8 are "a" and the last 4 are
  // zero. When a key is repeated, the later value wins, so k ends as 2. The two extreme integers
  // are the exact ends of the int64_t range.
  for (const Case& c : cases) EXPECT_EQ(PlistReader::parse(plist(c.xml)), c.expected) << c.xml;
  // The log is not cleared between the cases, so this one check covers the whole table.
  EXPECT_FALSE(log.contains("PlistReader")) << "valid input logs nothing";
}

TEST_F(PlistTest, EntitiesAndCharacterData) {
  struct Case {
    std::string xml, text;
  } cases[] = {
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&#65;&#x42;&#x63;", "ABc"},
      {"&#233;&#x4E2D;&#x1F600;", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"a<![CDATA[<b>&amp;</b>]]>c", "a<b>&amp;</b>c"},
      {"x<!-- hidden -->y", "xy"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
  };
  // Each text is tried as a string and as a dictionary key, because both must decode it alike.
  // Inside CDATA "&amp;" stays as written, while a comment vanishes and joins the text on its two
  // sides.
  for (const Case& c : cases) {
    EXPECT_EQ(PlistReader::parse(plist("<string>" + c.xml + "</string>")), PlistValue::makeString(c.text)) << c.xml;
    PlistValue keyed = PlistReader::parse(plist("<dict><key>" + c.xml + "</key><true/></dict>"));
    EXPECT_EQ(keyed.asDict().count(c.text), 1u) << c.xml;
  }
}

TEST_F(PlistTest, MalformedInputGivesNullAndOneLogLine) {
  // 99999999999999999999 is larger than INT64_MAX and is refused, not clamped. A single base64
  // character carries 6 bits, too few for one byte, so "a" fails where "YQ" is accepted above. The
  // last row passes its length, 25, so that the zero byte does not end the text early and the
  // parser reaches the cut-off end tag.
  const std::string cases[] = {
      "",
      "   ",
      "not xml at all",
      plist("<string>unterminated"),
      plist("<string>a</strin>"),
      plist("<dict><key>a</key></dict>"),
      plist("<dict><string>no key</string></dict>"),
      plist("<dict><key>a</key><integer>1</integer>"),
      plist("<array><integer>1</integer></dict>"),
      plist("<integer>12abc</integer>"),
      plist("<integer></integer>"),
      plist("<integer>99999999999999999999</integer>"),
      plist("<real>1.5.2</real>"),
      plist("<true>yes</true>"),
      plist("<data>a$b=</data>"),
      plist("<data>aGVsbG8=x</data>"),
      plist("<data>a</data>"),
      plist("<string>&bogus;</string>"),
      plist("<string>&#0;</string>"),
      plist("<string>&#xD800;</string>"),
      plist("<string>&#x110000;</string>"),
      plist("<string>&amp</string>"),
      plist("<string>a<b/>c</string>"),
      plist("<unknown>1</unknown>"),
      plist("<string>a</string><string>b</string>"),
      plist("<string>a</string>") + "trailing",
      "<plist><string>a</string>",
      "<plist><string>a</string></plist><!-- unterminated",
      "<plist",
      "<plist attr=\"unterminated></plist>",
      std::string(100000, '<'),
      std::string("<plist><string>a\0b</strin", 25),
  };
  for (const std::string& xml : cases) {
    // Cleared for each case so that the count is exact: one bad document gives one line, however
    // many elements were open when it failed.
    log.clear();
    // The message is shortened because one of the rows is 100000 characters long.
    EXPECT_TRUE(PlistReader::parse(xml).isNull()) << xml.substr(0, 120);
    EXPECT_EQ(log.lines().size(), 1u) << xml.substr(0, 120);
  }
}

TEST_F(PlistTest, HostileNestingIsRefusedNotRecursedInto) {
  std::string deep;
  // A parser that called itself once per level without a limit could exhaust the stack here.
  for (int i = 0; i < 100000; ++i) deep += "<array>";
  EXPECT_TRUE(PlistReader::parse(plist(deep)).isNull());
  std::string fine;
  // Ordinary nesting must still work, so the depth limit has to lie somewhere between 100 and
  // 100000.
  for (int i = 0; i < 100; ++i) fine += "<array>";
  for (int i = 0; i < 100; ++i) fine += "</array>";
  EXPECT_TRUE(PlistReader::parse(plist(fine)).isArray());
}

TEST_F(PlistTest, RootWithoutPlistElementAndEmptyPlist) {
  // A root value without the surrounding plist element is accepted as it stands.
  EXPECT_EQ(PlistReader::parse("<dict><key>a</key><string>b</string></dict>")["a"].asString(), "b");
  EXPECT_TRUE(PlistReader::parse("<plist version=\"1.0\"/>").isNull());
  EXPECT_TRUE(PlistReader::parse("<plist></plist>").isNull());
  // An empty plist is not an error: it gives null like a failed parse, but logs nothing.
  EXPECT_FALSE(log.contains("PlistReader"));
}

TEST_F(PlistTest, FilesComeThroughFileUtils) {
  env.writeBundle("sdkConfig.plist", plist("<dict><key>bridgeUrl</key><string>bundle</string></dict>"));
  EXPECT_EQ(PlistReader::parseFile("sdkConfig.plist")["bridgeUrl"].asString(), "bundle");

  kvtest::TableLoader loader({{"sdkConfig.plist", plist("<dict><key>bridgeUrl</key><string>package</string></dict>")}});
  engine::FileUtils::getInstance()->setFileLoader(&loader);
  // The same name now gives the loader's text, so parseFile reads again on each call instead of
  // remembering the first result.
  EXPECT_EQ(PlistReader::parseFile("sdkConfig.plist")["bridgeUrl"].asString(), "package");

  EXPECT_TRUE(PlistReader::parseFile("missing.plist").isNull());
  env.writeBundle("broken.plist", "<plist><dict>");
  log.clear();
  EXPECT_TRUE(PlistReader::parseFile("broken.plist").isNull());
  // The log has to name the file, since the text alone would not tell which one was broken.
  EXPECT_TRUE(log.contains("broken.plist"));
}

TEST(PlistValueConversions, BetweenKinds) {
  struct Case {
    PlistValue value;
    std::string text;
    int64_t integer;
    double real;
    bool boolean;
  } cases[] = {
      {PlistValue::makeString("12"), "12", 12, 12, false},
      {PlistValue::makeString("2.5"), "2.5", -1, 2.5, false},
      {PlistValue::makeString("true"), "true", -1, -1, true},
      {PlistValue::makeString(""), "", -1, -1, false},
      {PlistValue::makeInteger(3), "3", 3, 3, true},
      {PlistValue::makeReal(0.25), "0.25", 0, 0.25, true},
      {PlistValue::makeReal(1e300), "1.0000000000000001e+300", -1, 1e300, true},
      {PlistValue::makeBoolean(true), "true", 1, 1, true},
      {PlistValue::makeDict(), "", -1, -1, false},
      {PlistValue(), "", -1, -1, false},
  };
  // The fallbacks passed are -1, -1 and false, so -1 in the table means "not convertible". "2.5"
  // as text is no integer, while the real 0.25 is cut to 0. 1e300 lies far outside int64_t and
  // gives the fallback. Its text has 17 significant digits, enough to read back the same double.
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.asString(), c.text) << c.text;
    EXPECT_EQ(c.value.asInteger(-1), c.integer) << c.text;
    EXPECT_EQ(c.value.asReal(-1), c.real) << c.text;
    EXPECT_EQ(c.value.asBoolean(false), c.boolean) << c.text;
  }
  // Asking a value of the wrong kind for a member or a list gives null or an empty array, so
  // lookups can be chained without checking each step.
  EXPECT_TRUE(PlistValue::makeString("x")["key"].isNull());
  EXPECT_TRUE(PlistValue::makeString("x").asArray().empty());
}

}  // namespace
