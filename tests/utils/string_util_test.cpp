/*
 * Checks the conversions between text and numbers, bools and lower case, and the printf-style
 * formatting. The parsers take text that may be null, return whether they found a value, and write
 * the output only when they did. Numbers are read and written with a decimal point whatever the
 * process locale says.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <string>

#include "framework/orvane/utils/CsvWriter.h"
#include "framework/orvane/utils/KvStringUtil.h"
#include "framework/orvane/utils/StrConv.h"

namespace {

struct IntCase {
  const char* text;
  bool ok;
  int value;
};

// Leading white space and one sign are accepted, and reading stops at the first other character,
// so "42abc" is 42. Values outside the range still succeed, clamped to the nearer limit:
// 2147483648 gives INT_MAX.
TEST(KvStringUtil, ToIntReadsLikeScanfAndClamps) {
  const IntCase cases[] = {
      {" 42", true, 42},
      {"\t\n42abc", true, 42},
      {"-7", true, -7},
      {"+5", true, 5},
      {"007", true, 7},
      {"2147483647", true, INT_MAX},
      {"2147483648", true, INT_MAX},
      {"-2147483648", true, INT_MIN},
      {"-2147483649", true, INT_MIN},
      {"99999999999999999999999999", true, INT_MAX},
      {"x1", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+ 1", false, 0},
      {nullptr, false, 0},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    // A value no case expects, so a write on failure would be seen.
    int out = 12345;
    EXPECT_EQ(KvStringUtil::toInt(c.text, out), c.ok);
    EXPECT_EQ(out, c.ok ? c.value : 12345);
  }
}

struct FloatCase {
  const char* text;
  bool ok;
  float value;
};

TEST(KvStringUtil, ToFloatReadsTheLeadingNumber) {
  const FloatCase cases[] = {
      {"2.5abc", true, 2.5f}, {"  -1e2", true, -100.0f}, {".5", true, 0.5f},
      {"3", true, 3.0f},      {"abc", false, 0},         {"", false, 0},
      {nullptr, false, 0},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    float out = -9.0f;
    EXPECT_EQ(KvStringUtil::toFloat(c.text, out), c.ok);
    EXPECT_FLOAT_EQ(out, c.ok ? c.value : -9.0f);
  }
}

struct BoolCase {
  const char* text;
  bool ok;
  bool value;
};

// An integer is read from the start, so " 0x" is 0 and gives false, and -3 is nonzero and gives
// true. Words ignore case but must match whole: "true " with its space fails.
TEST(KvStringUtil, ToBoolTakesIntegersAndWordsAndLeavesOutputOnFailure) {
  const BoolCase cases[] = {
      {"1", true, true},     {"7", true, true},      {"-3", true, true},   {"0", true, false},
      {" 0x", true, false},  {"TRUE", true, true},   {"true", true, true}, {"False", true, false},
      {"yes", false, false}, {"true ", false, false}, {"", false, false},  {nullptr, false, false},
  };
  for (const BoolCase& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    // Tried from both values, because with a single one a failed call that wrote that same value
    // would go unnoticed.
    for (bool initial : {false, true}) {
      bool out = initial;
      EXPECT_EQ(KvStringUtil::toBool(c.text, out), c.ok);
      EXPECT_EQ(out, c.ok ? c.value : initial);
    }
  }
}

TEST(KvStringUtil, IsEqualNeedsBothTexts) {
  EXPECT_FALSE(KvStringUtil::isEqual(nullptr, "a"));
  EXPECT_FALSE(KvStringUtil::isEqual("a", nullptr));
  // Two nulls are not equal either, although two empty texts are.
  EXPECT_FALSE(KvStringUtil::isEqual(nullptr, nullptr));
  EXPECT_TRUE(KvStringUtil::isEqual("", ""));
  EXPECT_TRUE(KvStringUtil::isEqual("abc", "abc"));
  EXPECT_FALSE(KvStringUtil::isEqual("abc", "abcd"));
}

TEST(KvStringUtil, ToLowerCaseChangesOnlyAsciiLetters) {
  std::string all;
  // Covers all 256 byte values. Those from 128 up may be parts of multi-byte characters and have
  // to stay, and the zero byte at the front must not end the work.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string lowered = all;
  KvStringUtil::toLowerCase(lowered);
  for (int b = 0; b < 256; ++b) {
    unsigned char expected = (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32)
                                                     : static_cast<unsigned char>(b);
    EXPECT_EQ(static_cast<unsigned char>(lowered[b]), expected) << "byte " << b;
  }
}

TEST(KvStringUtil, FormatStringHasNoLengthLimit) {
  EXPECT_EQ(KvStringUtil::formatString("%d-%s-%.2f", 5, "x", 1.5), "5-x-1.50");
  // Long enough to outgrow a small fixed buffer, so a cut result would differ.
  std::string longText(5000, 'q');
  EXPECT_EQ(KvStringUtil::formatString("<%s>", longText.c_str()), "<" + longText + ">");
  EXPECT_EQ(KvStringUtil::formatString("%s", ""), "");
}

TEST(KvStringUtil, FormatStringUtf8ConvertsFromGbk) {
  // C4 E3 is one character in GBK and E4 BD A0 is the same one in UTF-8. The "3" is a literal of
  // its own because the hex escape would otherwise swallow it as a further digit.
  EXPECT_EQ(KvStringUtil::formatStringUtf8("\xC4\xE3%d", 3), "\xE4\xBD\xA0" "3");
}

TEST(StrConv, ParseRealFallsBackToTheDefault) {
  EXPECT_FLOAT_EQ(StrConv::parseReal("abc", 3.5f), 3.5f);
  EXPECT_FLOAT_EQ(StrConv::parseReal("2.5abc", 3.5f), 2.5f);
  EXPECT_FLOAT_EQ(StrConv::parseReal("", 3.5f), 3.5f);
  EXPECT_FLOAT_EQ(StrConv::parseReal(nullptr, 3.5f), 3.5f);
}

// A host may switch the process to a locale whose decimal point is a comma; tables and the
// numbers written into them must not change with it.
TEST(KvStringUtil, NumbersIgnoreTheProcessLocale) {
  // Has to be set before setlocale, which looks there for the locale's files.
  setenv("LOCPATH", COMMA_LOCALE_DIR, 1);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no comma locale could be built";
  // Makes sure the comma is really in force, since the checks below would prove nothing under a
  // point locale.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");

  EXPECT_EQ(KvStringUtil::formatString("%.1f", 2.5), "2.5");
  float f = 0;
  EXPECT_TRUE(KvStringUtil::toFloat("2.75", f));
  EXPECT_FLOAT_EQ(f, 2.75f);
  EXPECT_FLOAT_EQ(StrConv::parseReal("1.5", 0), 1.5f);
  CsvWriter writer;
  // A decimal comma here would split the value into two CSV fields when read back.
  writer.WriteFloat(0.5f);
  EXPECT_EQ(writer.GetRowStr(), "0.500000");
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
