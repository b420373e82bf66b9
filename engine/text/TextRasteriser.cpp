/*
 * Turns text into coverage in stages: prepare finds the faces, glyphsOf maps each character to a
 * face, index and advance, wrap splits the glyphs into lines, and rasterise sizes the picture and
 * renders each glyph at the pen. The measure call stops after adding up the advances, so a line
 * feed counts there as a blank, not as a new line.
 */
#include "engine/text/TextRasteriser.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/Utf8.h"

namespace engine {

namespace {

constexpr int kMaxSide = 16384;

struct Glyph {
  char32_t code;
  FT_Face face;     // null: drawn blank (control characters, spaces)
  FT_UInt index;
  int advance;
};

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Ideographs, kana, hangul and full-width forms: a line may break before or after any of them.
bool breaksAnywhere(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Keeps the chain by reference and sets the size on the faces themselves, which FontLibrary
// shares. A second Layout of another size over the same faces would change what the first one
// loads, so finish with one before building the next.
class Layout {
 public:
  Layout(const std::vector<FT_Face>& chain, FT_F26Dot6 size) : chain_(chain), size_(size) {
    // At 72 dpi a point is one pixel; the size is in 64ths, so 24 pixels arrive as 1536.
    for (FT_Face f : chain_) FT_Set_Char_Size(f, 0, size_, 72, 72);
    FT_Face first = chain_.front();
    ascender_ = static_cast<int>(std::lround(first->size->metrics.ascender / 64.0));
    // The descender is negative below the baseline, so subtracting it adds: 19 and -5 give a line
    // height of 24.
    lineHeight_ = ascender_ - static_cast<int>(std::lround(first->size->metrics.descender / 64.0));
  }

  int lineHeight() const { return lineHeight_; }
  int ascender() const { return ascender_; }

  Glyph glyph(char32_t code) {
    if (code == ' ' || isControl(code)) return Glyph{code, nullptr, 0, spaceAdvance()};
    for (FT_Face f : chain_) {
      if (FT_UInt index = FT_Get_Char_Index(f, code)) return Glyph{code, f, index, advance(f, index)};
    }
    // No face has the character: index 0 is the first face's missing-glyph shape.
    return Glyph{code, chain_.front(), 0, advance(chain_.front(), 0)};
  }

 private:
  int advance(FT_Face face, FT_UInt index) {
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return 0;
    // Rounds 64ths to whole pixels: 650 gives 682 >> 6 = 10, 672 gives 704 >> 6 = 11.
    return static_cast<int>((face->glyph->advance.x + 32) >> 6);
  }
  int spaceAdvance() {
    if (space_ < 0) {
      // Set before the search, so a chain without a space glyph is not searched again.
      space_ = 0;
      for (FT_Face f : chain_) {
        if (FT_UInt index = FT_Get_Char_Index(f, ' ')) {
          space_ = advance(f, index);
          break;
        }
      }
    }
    return space_;
  }

  const std::vector<FT_Face>& chain_;
  FT_F26Dot6 size_;
  int ascender_ = 0;
  int lineHeight_ = 0;
  int space_ = -1;
};

using Line = std::vector<Glyph>;

int widthOf(const Line& line) {
  int w = 0;
  for (const Glyph& g : line) w += g.advance;
  return w;
}

// Greedy wrapping: a line ends at its last break chance when the next glyph does not fit: after a
// space (which is dropped) or on either side of a CJK character; a word wider than the line is cut
// where it stops fitting.
std::vector<Line> wrap(const std::vector<Glyph>& glyphs, int width) {
  std::vector<Line> lines(1);
  size_t keep = 0;  // glyphs the line keeps at its last break chance (0: none yet)
  size_t skip = 0;  // glyphs dropped there (the space)
  int lineWidth = 0;
  // Finds the last break chance afresh in a line that starts with carried-over glyphs, because
  // keep and skip were indexes into the line before it.
  auto noteBreaks = [&](const Line& line) {
    keep = skip = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i].code == ' ') {
        keep = i;
        skip = 1;
      } else if (breaksAnywhere(line[i].code)) {
        keep = i + 1;
        skip = 0;
      }
    }
  };
  for (const Glyph& g : glyphs) {
    if (g.code == '\n') {
      lines.emplace_back();
      keep = skip = 0;
      lineWidth = 0;
      continue;
    }
    // With width 30 and advances of 10, "a bcd" overflows at c: the line keeps "a", drops the
    // space and carries "b" over, giving "a" and "bcd". The empty-line test lets a glyph wider
    // than the width stand alone; without it the loop would never end.
    while (width > 0 && !lines.back().empty() && lineWidth + g.advance > width) {
      Line& line = lines.back();
      if (g.code == ' ') break;  // a space never starts a line: it ends this one below
      // The line may break right before this glyph, so all of it stays and nothing is carried
      // over.
      if (breaksAnywhere(g.code)) {
        keep = line.size();
        skip = 0;
      }
      Line rest;
      if (keep > 0) {
        rest.assign(line.begin() + std::min(keep + skip, line.size()), line.end());
        line.resize(keep);
      }
      lines.push_back(std::move(rest));
      lineWidth = widthOf(lines.back());
      noteBreaks(lines.back());
    }
    if (g.code == ' ' && width > 0 && !lines.back().empty() && lineWidth + g.advance > width) {
      lines.emplace_back();
      keep = skip = 0;
      lineWidth = 0;
      continue;
    }
    Line& line = lines.back();
    line.push_back(g);
    lineWidth += g.advance;
    if (g.code == ' ') {
      keep = line.size() - 1;
      skip = 1;
    } else if (breaksAnywhere(g.code)) {
      keep = line.size();
      skip = 0;
    }
  }
  return lines;
}

bool prepare(const std::string& fontName, float size, const std::vector<FT_Face>*& chain) {
  // Written as a negation so that NaN is refused too.
  if (!(size > 0) || size > kMaxSide) {
    logWithPriority(LogPriority::Error, "TextRasteriser: font size %g refused", static_cast<double>(size));
    return false;
  }
  chain = &FontLibrary::getInstance()->chainFor(fontName);
  return !chain->empty();  // FontLibrary logged why
}

std::vector<Glyph> glyphsOf(Layout& layout, const std::string& text) {
  std::vector<Glyph> glyphs;
  // The walk moves pos on by at least one byte each time, so the loop ends on malformed text as
  // well.
  for (size_t pos = 0; pos < text.size();) glyphs.push_back(layout.glyph(utf8::next(text.data(), text.size(), pos)));
  return glyphs;
}

}  // namespace

bool TextRasteriser::measure(const std::string& text, const std::string& fontName, float size, int& width,
                             int& lineHeight) {
  const std::vector<FT_Face>* chain = nullptr;
  if (!prepare(fontName, size, chain)) return false;
  Layout layout(*chain, static_cast<FT_F26Dot6>(std::lround(size * 64)));
  width = 0;
  for (const Glyph& g : glyphsOf(layout, text)) width += g.advance;
  lineHeight = layout.lineHeight();
  return true;
}

bool TextRasteriser::rasterise(const std::string& text, int width, int height, TextAlign align,
                               const std::string& fontName, float size, Bitmap& out) {
  out = Bitmap{};
  if (text.empty()) return false;
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
    logWithPriority(LogPriority::Error, "TextRasteriser: box %d x %d refused", width, height);
    return false;
  }
  const std::vector<FT_Face>* chain = nullptr;
  if (!prepare(fontName, size, chain)) return false;
  Layout layout(*chain, static_cast<FT_F26Dot6>(std::lround(size * 64)));
  std::vector<Line> lines = wrap(glyphsOf(layout, text), width);

  int textWidth = 0;
  for (const Line& line : lines) textWidth = std::max(textWidth, widthOf(line));
  const long textHeight = static_cast<long>(lines.size()) * layout.lineHeight();
  out.width = width > 0 ? width : textWidth;
  long h = height > 0 ? height : textHeight;
  // Fitted sides are known only now, so the limit is checked again before the coverage is
  // allocated. A lone line feed with width 0 has no width and ends here.
  if (out.width <= 0 || h <= 0 || out.width > kMaxSide || h > kMaxSide) {
    logWithPriority(LogPriority::Error, "TextRasteriser: text of %zu bytes makes a %d x %ld picture", text.size(),
                    out.width, h);
    out = Bitmap{};
    return false;
  }
  out.height = static_cast<int>(h);
  out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);

  // Bottom is 0x23: horizontal 3 centres each line, vertical 2 puts the block at the bottom.
  const int horizontal = static_cast<int>(align) & 0x0F;
  const int vertical = (static_cast<int>(align) >> 4) & 0x0F;
  long top = 0;
  if (vertical == 2) top = out.height - textHeight;
  // Text taller than the box gets a negative top: 60 pixels in a box of 40 start at -10, and the
  // row test below clips what falls outside.
  if (vertical == 3) top = (out.height - textHeight) / 2;
  for (size_t n = 0; n < lines.size(); ++n) {
    const Line& line = lines[n];
    int lineWidth = widthOf(line);
    int penX = horizontal == 2 ? out.width - lineWidth : horizontal == 3 ? (out.width - lineWidth) / 2 : 0;
    long baseline = top + static_cast<long>(n) * layout.lineHeight() + layout.ascender();
    for (const Glyph& g : line) {
      // A face has one glyph slot that each load overwrites, so the bitmap is copied out before
      // the next load. A glyph that fails to render still moves the pen.
      if (g.face && FT_Load_Glyph(g.face, g.index, FT_LOAD_RENDER) == 0) {
        const FT_Bitmap& bm = g.face->glyph->bitmap;
        const int left = penX + g.face->glyph->bitmap_left;
        // The bitmap's top offset counts upwards from the baseline: baseline 19 and offset 14 put
        // its first row at 5.
        const long rowTop = baseline - g.face->glyph->bitmap_top;
        for (unsigned y = 0; y < bm.rows; ++y) {
          long py = rowTop + y;
          if (py < 0 || py >= out.height) continue;
          const unsigned char* src = bm.buffer + static_cast<long>(y) * bm.pitch;
          for (unsigned x = 0; x < bm.width; ++x) {
            long px = left + static_cast<long>(x);
            if (px < 0 || px >= out.width) continue;
            // Monochrome bitmaps hold eight pixels a byte, highest bit first: x = 10 reads byte 1
            // shifted right by 5, giving 0 or 255.
            unsigned char c = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[x >> 3] >> (7 - (x & 7))) & 1) * 255 : src[x];
            unsigned char& dst = out.coverage[static_cast<size_t>(py) * out.width + px];
            // Where neighbouring glyphs overlap, the stronger coverage stays, so an empty corner
            // of one does not erase the other.
            dst = std::max(dst, c);
          }
        }
      }
      penX += g.advance;
    }
  }
  return true;
}

}  // namespace engine
