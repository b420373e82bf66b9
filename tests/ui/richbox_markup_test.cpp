// The rich box's key-value mark-up: entries to runs, the first key deciding the run's kind,
// lax sizes clamped, colours, and the replace helper.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/orvane/ui/KvRichBoxMarkup.h"

namespace {

// A run as "T:text/font/size/rrggbb/data" or "I:image".
std::string describe(const uFormatData& run) {
  if (run.image) return "I:" + run.image->imageName;
  const textFormat& t = *run.text;
  char colour[8];
  std::snprintf(colour, sizeof colour, "%02x%02x%02x", t.color.r, t.color.g, t.color.b);
  return "T:" + t.text + "/" + t.fontName + "/" + std::to_string(t.fontSize) + "/" + colour + "/" + t.data;
}

std::vector<std::string> runs(const char* markup) {
  std::vector<std::string> out;
  for (const auto& r : KvRichBoxMarkup::parse(markup)) out.push_back(describe(r));
  return out;
}

TEST(RichBoxMarkup, EntriesBecomeRuns) {
  struct Case {
    const char* markup;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {"@text=Hello;color=FF0000;size=24@", {"T:Hello//24/ff0000/"}},
      {"@color=00FF00@", {"T://10/00ff00/"}},
      {"@image=icon.png@@text=A@", {"I:icon.png", "T:A//10/000000/"}},
      {"@text=a=b@", {"T:a=b//10/000000/"}},
      {"@ text=x@", {}},                         // the key is " text": nothing stored
      {"@size=abc;text=x@", {"T:x//0/000000/"}},
      {"@text=x;size=99999999999@", {"T:x//2147483647/000000/"}},
      {"@text=x;size=-99999999999@", {"T:x//-2147483648/000000/"}},
      {"@text=x;size= 12px@", {"T:x//12/000000/"}},
      {"@text=x;color=#00FF00@", {"T:x//10/ffffff/"}},  // seven characters: white
      {"@text=x;image=i.png@", {"T:x//10/000000/"}},    // image key on a text run: ignored
      {"@image=i.png;text=x@", {"I:i.png"}},
      {"@autoscale=1@", {"I:"}},
      {"@font=f.ttf;data=d;text=t@", {"T:t/f.ttf/10/000000/d"}},
      {"@text=;font=@", {}},                     // empty values are not stored
      {"junk @text=a@ junk @text=b", {"T:a//10/000000/"}},  // unclosed entry dropped
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(runs(c.markup), c.runs) << c.markup;
  EXPECT_TRUE(KvRichBoxMarkup::parse(nullptr).empty());
}

TEST(RichBoxMarkup, Helpers) {
  EXPECT_EQ(KvRichBoxMarkup::StringReplace("a-b-c", "-", "--"), "a--b--c");
  EXPECT_EQ(KvRichBoxMarkup::StringReplace("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(KvRichBoxMarkup::StringReplace("abc", "", "x"), "abc");
  EXPECT_EQ(KvRichBoxMarkup::StringReplace("", "a", "b"), "");
  engine::Color3B c = KvRichBoxMarkup::stringToColor("0aZz1F");
  EXPECT_EQ(c.r, 0x0a);
  EXPECT_EQ(c.g, 0x00);
  EXPECT_EQ(c.b, 0x1f);
}

}  // namespace
