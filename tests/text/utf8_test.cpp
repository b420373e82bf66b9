// The UTF-8 walk: well-formed text decodes exactly, every ill-formed or cut-short piece is one
// U+FFFD, and nothing past the given end is read (the sanitizers watch the copies made here).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/Utf8.h"

namespace {

std::vector<char32_t> decode(const std::string& text) {
  // An exact-size heap copy, so a read past the end is an address-sanitizer report.
  std::unique_ptr<char[]> exact(new char[text.size() ? text.size() : 1]);
  std::memcpy(exact.get(), text.data(), text.size());
  std::vector<char32_t> out;
  for (size_t pos = 0; pos < text.size();) out.push_back(engine::utf8::next(exact.get(), text.size(), pos));
  EXPECT_EQ(out.size(), engine::utf8::count(exact.get(), text.size())) << text;
  return out;
}

constexpr char32_t R = engine::utf8::kReplacement;

TEST(Utf8, Decodes) {
  struct Case {
    std::string text;
    std::vector<char32_t> codes;
  };
  const Case cases[] = {
      {"", {}},
      {"aZ\t\n", {'a', 'Z', '\t', '\n'}},
      {"\xC3\xA9", {0xE9}},
      {"\xE4\xB8\xAD\xE6\x96\x87", {0x4E2D, 0x6587}},
      {"\xEF\xBB\xBF" "a", {0xFEFF, 'a'}},
      // Two emoji with one leading surrogate stay apart: code points, not UTF-16 units.
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81", {0x1F600, 0x1F601}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
      // Cut short at the end: one replacement, whatever the missing length.
      {"a\xE4\xB8", {'a', R}},
      {"\xF0\x9F\x98", {R}},
      {"\xC3", {R}},
      // A lead byte followed by something else: the something else survives.
      {"\xE4" "a", {R, 'a'}},
      {"\xE4\xB8" "a", {R, 'a'}},
      // Stray continuation bytes, invalid leads, overlong forms, surrogates, past U+10FFFF.
      {"\x80\xBF", {R, R}},
      {"\xFE\xFF\xF8\x88\x80\x80\x80", {R, R, R, R, R, R, R}},
      {"\xC0\xAF", {R, R}},
      {"\xE0\x80\xAF", {R, R, R}},
      {"\xED\xA0\x80", {R, R, R}},
      {"\xF4\x90\x80\x80", {R, R, R, R}},
      {std::string("a\0b", 3), {'a', 0, 'b'}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.codes) << c.text;
}

TEST(Utf8, EncodesWhatItDecodes) {
  for (char32_t code : {char32_t(0), char32_t(0x7F), char32_t(0x80), char32_t(0x7FF), char32_t(0x800),
                        char32_t(0xFFFF), char32_t(0x10000), char32_t(0x10FFFF)}) {
    std::string text;
    engine::utf8::append(text, code);
    EXPECT_EQ(decode(text), std::vector<char32_t>{code}) << std::hex << code;
  }
  for (char32_t bad : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000)}) {
    std::string text;
    engine::utf8::append(text, bad);
    EXPECT_EQ(text, "\xEF\xBF\xBD");
  }
}

}  // namespace
