// What the JNI helper does without a VM, and its text conversions (the VM-backed paths are tested
// from a real JVM in tests/platform_android).
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/JniHelper.h"

namespace {

using engine::JniHelper;

TEST(JniHelper, WithoutAVmEveryLookupFailsQuietly) {
  EXPECT_EQ(JniHelper::getJavaVM(), nullptr);
  EXPECT_EQ(JniHelper::getEnv(), nullptr);
  EXPECT_EQ(JniHelper::getClassID("java/lang/String"), nullptr);
  engine::JniMethodInfo info;
  EXPECT_FALSE(JniHelper::getStaticMethodInfo(info, "java/lang/String", "valueOf", "(I)Ljava/lang/String;"));
  EXPECT_EQ(info.env, nullptr);
  EXPECT_EQ(JniHelper::newJavaString(nullptr, "x"), nullptr);
  EXPECT_EQ(JniHelper::jstring2string(nullptr, nullptr), "");

  // This address is only stored and compared, never used as a VM. The setting is static and
  // outlives the test, so it is cleared again at the end.
  JavaVM* vm = reinterpret_cast<JavaVM*>(0x1000);
  JniHelper::setJavaVM(vm);
  EXPECT_EQ(JniHelper::getJavaVM(), vm);
  JniHelper::setJavaVM(nullptr);
}

TEST(JniHelper, Utf8BecomesUtf16WithReplacementForInvalidBytes) {
  struct Case {
    const char* name;
    // Literals are split where a hex digit follows a hex escape: in "\x80b" the b would be read as
    // part of the escape.
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"ascii", "abc", u"abc"},
      {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
      {"emoji as a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"stray continuation byte", "a\x80" "b", u"a\uFFFDb"},
      {"byte that starts nothing", "\xFF", u"\uFFFD"},
      {"sequence cut short at the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
      {"sequence broken by ASCII", "\xE2" "a", u"\uFFFDa"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"zero byte kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  // Each byte that cannot belong to a valid sequence gives its own U+FFFD: E2 82 at the end gives
  // two, while E2 before "a" gives one and keeps the "a". For the valid emoji, 0x1F600 - 0x10000 =
  // 0xF600; its upper ten bits 0x3D make D83D and its lower ten bits 0x200 make DE00.
  for (const Case& c : cases) {
    EXPECT_EQ(JniHelper::utf8ToUtf16(c.utf8), c.utf16) << c.name;
  }
}

TEST(JniHelper, Utf16BecomesUtf8AndLoneSurrogatesAreReplaced) {
  struct Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {"round trip", u"a\u00E9\u20AC\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone high surrogate", u"\xD83D" u"x", "\xEF\xBF\xBDx"},
      {"lone low surrogate", u"\xDE00", "\xEF\xBF\xBD"},
      {"high surrogate at the end", u"x\xD83D", "x\xEF\xBF\xBD"},
  };
  // EF BF BD is U+FFFD in UTF-8. In the second row D83D is followed by "x" and not by a low
  // surrogate, so it is replaced alone and the "x" is kept.
  for (const Case& c : cases) {
    EXPECT_EQ(JniHelper::utf16ToUtf8(c.utf16.data(), c.utf16.size()), c.utf8) << c.name;
  }
}

}  // namespace
