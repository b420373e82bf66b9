// The one walk over UTF-8 text that the rasteriser, the glyph atlas and the labels share. Text from
// the server and from players is untrusted: an ill-formed or cut-short sequence reads as one
// U+FFFD and the walk never reads past the end it is given.
#pragma once

#include <cstddef>
#include <string>

namespace engine {
namespace utf8 {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the character that starts at text[pos] (pos < length) and moves pos past it. A sequence
// that is not well formed yields U+FFFD for its longest valid-looking prefix (at least one byte),
// so every ill-formed piece costs exactly one replacement character.
char32_t next(const char* text, size_t length, size_t& pos);

// Number of characters next() yields over the whole text.
size_t count(const char* text, size_t length);

// Appends the UTF-8 form of a code point (U+FFFD for surrogates and values past U+10FFFF).
void append(std::string& out, char32_t code);

}  // namespace utf8
}  // namespace engine
