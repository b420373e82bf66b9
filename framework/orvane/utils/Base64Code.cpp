/*
 * Converts between bytes and Base64 text, 3 bytes against 4 characters at a time, with a separate
 * step in each direction for what remains. Decoding looks characters up in a reverse table built
 * from base64_chars on first use and then shared by all calls.
 */
#include "framework/orvane/utils/Base64Code.h"

#include <array>
#include <cstdint>

const char Base64Code::base64_chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

// Real values are 0 to 63 and leave the top bit clear, so decode can test four characters at once
// by OR-ing them.
const uint8_t kInvalid = 0xFF;

std::array<uint8_t, 256> makeDecodeTable() {
  std::array<uint8_t, 256> table;
  table.fill(kInvalid);
  for (uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(Base64Code::base64_chars[i])] = i;
  return table;
}

const std::array<uint8_t, 256>& decodeTable() {
  static const std::array<uint8_t, 256> table = makeDecodeTable();
  return table;
}

}  // namespace

std::string Base64Code::encode(const unsigned char* bytes, size_t length) {
  // Every started group of 3 bytes takes 4 characters: 4 bytes give 8.
  std::string out((length + 2) / 3 * 4, '\0');
  char* o = &out[0];
  size_t i = 0;
  // Written as i + 2 < length because length - 2 would wrap around for lengths below 2.
  for (; i + 2 < length; i += 3) {
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16 | static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
    *o++ = base64_chars[v >> 18];
    *o++ = base64_chars[(v >> 12) & 0x3F];
    *o++ = base64_chars[(v >> 6) & 0x3F];
    *o++ = base64_chars[v & 0x3F];
  }
  // One byte left gives two characters and "==", two give three and "=": the byte 0x4D becomes
  // "TQ==".
  if (i < length) {
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < length) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    *o++ = base64_chars[v >> 18];
    *o++ = base64_chars[(v >> 12) & 0x3F];
    *o++ = i + 1 < length ? base64_chars[(v >> 6) & 0x3F] : '=';
    *o++ = '=';
  }
  return out;
}

std::string Base64Code::decode(const std::string& text) {
  const std::array<uint8_t, 256>& table = decodeTable();
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
  size_t length = text.size();
  std::string out;
  // The extra 2 bytes are room for the tail: 7 characters need 3 + 2 = 5.
  out.resize(length / 4 * 3 + 2);
  char* o = &out[0];
  size_t i = 0;
  for (; i + 3 < length; i += 4) {
    uint8_t a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]], d = table[in[i + 3]];
    if ((a | b | c | d) & 0x80) break;
    uint32_t v = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 | static_cast<uint32_t>(c) << 6 | d;
    *o++ = static_cast<char>(v >> 16);
    *o++ = static_cast<char>(v >> 8);
    *o++ = static_cast<char>(v);
  }
  // The tail: fewer than 4 characters left, or a group cut short by "=" or a foreign character.
  uint32_t v = 0;
  int n = 0;
  for (; i < length && n < 4; ++i) {
    uint8_t x = table[in[i]];
    if (x == kInvalid) break;
    v = v << 6 | x;
    ++n;
  }
  // n characters hold n * 6 bits, and the first byte is the top 8. For "TQ" that is 1232 >> 4 =
  // 77, or 0x4D; the low bits left over are dropped.
  if (n >= 2) *o++ = static_cast<char>(v >> (n * 6 - 8));
  if (n >= 3) *o++ = static_cast<char>(v >> (n * 6 - 16));
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}
