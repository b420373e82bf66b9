// What the rasteriser measures with the default faces, for layout tests that expect positions in
// glyph widths and line heights rather than in numbers that depend on the font files.
#pragma once

#include "engine/text/TextRasteriser.h"

namespace texttest {

inline int advance(const char* text, int size) {
  int width = 0, height = 0;
  engine::TextRasteriser::measure(text, "Arial", static_cast<float>(size), width, height);
  return width;
}

inline int lineHeight(int size) {
  int width = 0, height = 0;
  engine::TextRasteriser::measure("x", "Arial", static_cast<float>(size), width, height);
  return height;
}

}  // namespace texttest
