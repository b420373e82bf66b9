/*
 * Pins down the URL text helpers with fixed inputs: percent-encoding, splitting on a separator
 * string and turning a query string into a map.
 */
#include <gtest/gtest.h>

#include "platform/android/UrlText.h"

namespace {

TEST(UrlText, UrlencodeKeepsUnreservedBytesOnly) {
  EXPECT_EQ(urlencode("a b/\xC3\xA9"), "a+b%2F%C3%A9");
  EXPECT_EQ(urlencode("AZaz09-._~"), "AZaz09-._~");
  // The explicit length of 6 carries the zero byte along; built from the bare literal, the string
  // would end before it.
  EXPECT_EQ(urlencode(std::string("&=%+\0\xFF", 6)), "%26%3D%25%2B%00%FF");
  EXPECT_EQ(urlencode(""), "");
}

TEST(UrlText, SplitDropsEmptyPieces) {
  using Pieces = std::vector<std::string>;
  struct Case {
    std::string text, separator;
    Pieces pieces;
  } cases[] = {
      {"a&b&c", "&", {"a", "b", "c"}},
      {"&&a&&b&", "&", {"a", "b"}},
      {"", "&", {}},
      {"&&", "&", {}},
      {"abc", "&", {"abc"}},
      {"a::b", "::", {"a", "b"}},
      {"abc", "", {"abc"}},
  };
  for (const Case& c : cases) EXPECT_EQ(myStrsplit(c.text, c.separator), c.pieces) << c.text;
}

TEST(UrlText, ParseurlMapsKeysAndLaterOnesWin) {
  using Map = std::map<std::string, std::string>;
  EXPECT_EQ(parseurl("a=1&&b=2&a=3"), (Map{{"a", "3"}, {"b", "2"}}));
  // Pieces without both a key and a value are left out.
  EXPECT_EQ(parseurl("x&=y&z=&k=v"), (Map{{"k", "v"}}));
  // The value ends at the second '=', so c is dropped.
  EXPECT_EQ(parseurl("a=b=c"), (Map{{"a", "b"}}));
}

}  // namespace
