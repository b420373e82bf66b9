// One fuzz input: both mark-ups (the rich label's tags, the rich box's entries) and the UTF-8 walk
// over the same bytes. Shared by the fuzz target and the test that replays its corpus. Aborts when
// a result breaks what callers rely on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/text/Utf8.h"
#include "framework/orvane/ui/KvMiniHtmlParser.h"
#include "framework/orvane/ui/KvRichBoxMarkup.h"

namespace markupfuzz {

inline void runInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return;
  const char* text = reinterpret_cast<const char*>(data);

  KvMiniHtmlParser parser;
  size_t bytes = 0;
  for (const auto& d : parser.Parse(text, size)) bytes += d.text.size();
  // Segments are pieces of the input (break tags and runs), never more than it holds; the work
  // stays a small multiple of its length.
  if (bytes > size || parser.steps() > 16 * size + 16) std::abort();

  // The rich box reads up to the first zero byte, as it gets its text.
  const std::string upToZero(text, strnlen(text, size));
  size_t runBytes = 0;
  for (const auto& run : KvRichBoxMarkup::parse(upToZero.c_str())) {
    if (run.text) runBytes += run.text->text.size() + run.text->fontName.size() + run.text->data.size();
    if (run.image) runBytes += run.image->imageName.size();
  }
  if (runBytes > size) std::abort();

  std::string again;
  size_t count = 0;
  for (size_t pos = 0; pos < size; ++count) {
    size_t before = pos;
    char32_t c = engine::utf8::next(text, size, pos);
    if (pos <= before || pos > size || c > 0x10FFFF) std::abort();
    engine::utf8::append(again, c);
  }
  if (count != engine::utf8::count(text, size)) std::abort();
  // Re-encoding the decoded characters gives well-formed text that decodes to itself.
  size_t n = 0;
  for (size_t pos = 0; pos < again.size(); ++n) engine::utf8::next(again.data(), again.size(), pos);
  if (n != count) std::abort();
}

}  // namespace markupfuzz
