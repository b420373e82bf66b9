/*
 * Converts UTF-8 to code points and back, one character a call. The caller's position is the only
 * state, so a walk can start at any character boundary. count() drives next() to the end of the
 * text, so its total agrees with what a decoding loop over the same bytes yields.
 */
#include "engine/text/Utf8.h"

namespace engine {
namespace utf8 {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

char32_t next(const char* text, size_t length, size_t& pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  unsigned char lead = s[pos++];
  if (lead < 0x80) return lead;

  // Lead byte: sequence length and the range its first continuation byte must lie in (this
  // excludes overlong forms, surrogates and values past U+10FFFF up front).
  size_t need;
  unsigned char low = 0x80, high = 0xBF;
  char32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacement;
  }
  for (size_t k = 0; k < need; ++k) {
    if (pos >= length) return kReplacement;
    unsigned char c = s[pos];
    // The offending byte is not consumed, so the next call reads it as a lead: E2 41 gives U+FFFD
    // and then 'A'.
    if (k == 0 ? (c < low || c > high) : !isContinuation(c)) return kReplacement;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code = (code << 6) | (c & 0x3F);
    ++pos;
  }
  return code;
}

size_t count(const char* text, size_t length) {
  size_t n = 0;
  for (size_t pos = 0; pos < length; ++n) next(text, length, pos);
  return n;
}

void append(std::string& out, char32_t code) {
  // Replaced before the length is chosen, so a surrogate is written as the three bytes EF BF BD.
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacement;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace utf8
}  // namespace engine
