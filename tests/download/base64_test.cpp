/*
 * Checks Base64 in both directions against the standard vectors, malformed text and a reference
 * list read from a file. Decoding does not report errors: it returns the whole bytes found before
 * the first character it can't use.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "framework/orvane/utils/Base64Code.h"

namespace {

std::string encode(const std::string& bytes) {
  return Base64Code::encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

struct Vector {
  const char* bytes;
  const char* text;
};

TEST(Base64Code, Rfc4648Vectors) {
  const Vector vectors[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abcd", "YWJjZA=="},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.bytes);
    EXPECT_EQ(encode(v.bytes), v.text);
    EXPECT_EQ(Base64Code::decode(v.text), v.bytes);
  }
}

TEST(Base64Code, DecodeStopsAtTheFirstForeignCharacter) {
  // Bits that do not fill a byte are dropped. "YW" holds 12 bits, enough for "a" with 4 left over,
  // and a lone "Z" has only 6 and gives nothing.
  const Vector cases[] = {
      {"a", "YW Jj"},     {"foo", "Zm9v=Zm9v"}, {"foo", "Zm9v\nZm9v"}, {"", "Z"},
      {"f", "Zm"},        {"fo", "Zm9"},        {"foo", "Zm9vY"},      {"", "=Zm9v"},
      {"fo", "Zm9-Zm9v"}, {"", "!"},
  };
  for (const Vector& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64Code::decode(c.text), c.bytes);
  }
  // The length is passed because the text contains a zero byte, which would otherwise end the
  // string early.
  EXPECT_EQ(Base64Code::decode(std::string("Zm9v\0Zm9v", 9)), "foo");
}

std::string fromHex(const std::string& hex) {
  std::string out;
  // Takes two digits at a time and ignores a single one left at the end.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

TEST(Base64Code, AgreesWithPythonOnRandomBytes) {
  std::ifstream list(REFERENCE_DIR "/base64.txt");
  ASSERT_TRUE(list);
  int blobs = 0;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string hex, text;
    fields >> hex >> text;
    // Reading fields from a stream skips blanks and cannot give an empty field, so the list writes
    // "-" for one.
    if (hex == "-") hex.clear();
    if (text == "-") text.clear();
    std::string bytes = fromHex(hex);
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(encode(bytes), text);
    EXPECT_EQ(Base64Code::decode(text), bytes);
    ++blobs;
  }
  // Without this an empty list would pass unnoticed.
  EXPECT_GT(blobs, 0);
}

}  // namespace
