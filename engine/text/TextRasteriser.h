// Draws a string into a picture: UTF-8 text, line feeds, wrapping at a width (at spaces, between
// CJK characters, inside words too long for a line), alignment in the box. Glyph advances add up
// (no kerning); a line is the line height (ascender minus descender) of the chain's first face.
// The result is coverage; pictures made of it are white with that alpha, premultiplied on upload
// like every texture. Leans on FontLibrary.
#pragma once

#include <string>
#include <vector>

namespace engine {

// Low nibble horizontal (1 left, 2 right, 3 centre), high nibble vertical (1 top, 2 bottom, 3 centre).
enum class TextAlign {
  Center = 0x33,
  Top = 0x13,
  TopRight = 0x12,
  Right = 0x32,
  BottomRight = 0x22,
  Bottom = 0x23,
  BottomLeft = 0x21,
  Left = 0x31,
  TopLeft = 0x11,
};

class TextRasteriser {
 public:
  struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> coverage;  // one byte a pixel, top row first
  };

  // width 0: as wide as the longest line; height 0: as tall as the lines. False with one log line
  // for a size of 0 or less, no usable font or a picture too large; false quietly for empty text.
  static bool rasterise(const std::string& text, int width, int height, TextAlign align, const std::string& fontName,
                        float size, Bitmap& out);

  // The width rasterise gives a single line of text, and its line height; false as rasterise.
  static bool measure(const std::string& text, const std::string& fontName, float size, int& width, int& lineHeight);
};

}  // namespace engine
