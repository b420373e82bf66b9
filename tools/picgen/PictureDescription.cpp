/*
 * Turns description text into RGBA pixels in one pass: each line is split into words, checked and
 * painted at once, so later commands cover earlier ones. paintDescription feeds the lines to a
 * Parser, which appends a picture for each `picture` line and sends the other commands through a
 * Painter to the picture added last. The first mistake ends the pass, and the caller's vector is
 * replaced only after finish() has accepted the whole text.
 */
#include "tools/picgen/PictureDescription.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace picgen {
namespace {

struct Color {
  unsigned char c[4];
};

// Made afresh for each command, because it refers to an element of the picture vector and adding
// another picture may move that element.
struct Painter {
  Picture& picture;

  // Does no bounds check, so callers must pass a pixel inside the picture. With width 10, pixel
  // (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
  void set(int x, int y, const Color& color) {
    unsigned char* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
    std::copy(color.c, color.c + 4, p);
  }
  // Each command replaces the pixels it covers, so the file's values are the picture's values.
  void rect(long x, long y, long w, long h, const Color& color) {
    // Clips to the picture. With width 10, x = -3 and w = 5 leave columns 0 and 1, and x = 8 and w
    // = 5 leave 8 and 9. A zero size or a place wholly outside makes the range empty. The sums
    // cannot overflow because parseLong limits each term.
    const long x0 = std::max(0L, x), y0 = std::max(0L, y);
    const long x1 = std::min<long>(picture.width, x + w), y1 = std::min<long>(picture.height, y + h);
    for (long j = y0; j < y1; ++j)
      for (long i = x0; i < x1; ++i) set(static_cast<int>(i), static_cast<int>(j), color);
  }
  void outline(long x, long y, long w, long h, long t, const Color& color) {
    // A border thicker than the shape is cut to its side, otherwise x + w - tx would fall left of
    // x and paint outside the outline. With w = 10 and t = 20, tx is 10 and the shape is simply
    // filled. The corners are painted twice, with the same values.
    const long tx = std::min(t, w), ty = std::min(t, h);
    rect(x, y, w, ty, color);
    rect(x, y + h - ty, w, ty, color);
    rect(x, y, tx, h, color);
    rect(x + w - tx, y, tx, h, color);
  }
  // A pixel belongs to the circle when its centre lies within the radius.
  void circle(long cx, long cy, long r, const Color& color) {
    // Visits the whole picture instead of the circle's bounding box, so no clipping is needed and
    // the cost does not depend on the radius.
    for (int j = 0; j < picture.height; ++j)
      for (int i = 0; i < picture.width; ++i) {
        // cx and cy name a corner between pixels. At (5, 5) with radius 1, pixels 4 and 5 on both
        // axes lie 0.5 away per axis (0.5 <= 1) and form a 2x2 block. Radius 0 paints nothing,
        // since the nearest centre already gives 0.5.
        const double dx = i + 0.5 - cx, dy = j + 0.5 - cy;
        if (dx * dx + dy * dy <= static_cast<double>(r) * r) set(i, j, color);
      }
  }
  // The first column (or row) has colour one, the last colour two, linear between, rounded.
  void gradient(long x, long y, long w, long h, const Color& a, const Color& b, bool horizontal) {
    // Size 0 gives -1 steps and no strips; size 1 gives 0 steps, where t is fixed at 0 to avoid
    // dividing by zero and colour one is used. With size 5, the strip k = 2 has t = 0.5, so a
    // channel going from 0 to 255 becomes 128. Strips outside the picture still count in the
    // slope, as only rect() clips.
    const long steps = (horizontal ? w : h) - 1;
    for (long k = 0; k <= steps; ++k) {
      Color c;
      for (int n = 0; n < 4; ++n) {
        const double t = steps > 0 ? static_cast<double>(k) / steps : 0.0;
        c.c[n] = static_cast<unsigned char>(std::lround(a.c[n] + (b.c[n] - a.c[n]) * t));
      }
      if (horizontal)
        rect(x + k, y, 1, h, c);
      else
        rect(x, y + k, w, 1, c);
    }
  }
};

struct Command {
  const char* name;
  size_t numbers;  // after the name; gradient also takes a direction word
};

// The counts include the colour values: outline has five measures and four colour values, gradient
// four and eight. paint() takes a name it does not test for as a gradient, so a new entry here
// needs its own branch there.
const Command kCommands[] = {
    {"fill", 4}, {"rect", 8}, {"outline", 9}, {"circle", 7}, {"gradient", 12},
};

// The whole word must be a number, so "12px" is refused. errno is cleared first because strtol
// sets it only on failure. The limit of a quarter of INT_MAX lets positions and sizes be added
// without overflow. `out` may be changed even when the result is false.
bool parseLong(const std::string& word, long& out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtol(word.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out > INT_MIN / 4 && out < INT_MAX / 4;
}

// Separators are not accepted, so the name can serve as a single file name. Written as ranges so
// that the locale has no say.
bool validName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
           ch == '-' || ch == '.';
  });
}

class Parser {
 public:
  Parser(const std::string& fileName, std::vector<Picture>& out) : fileName_(fileName), out_(out) {}

  bool line(const std::string& raw, int lineNo, std::string& error) {
    lineNo_ = lineNo;
    // Without a '#', find() gives npos and substr() keeps the whole line. A carriage return at the
    // end counts as white space and disappears in the split.
    std::istringstream in(raw.substr(0, raw.find('#')));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return true;
    if (words[0] == "picture") return picture(words, error);
    for (const Command& command : kCommands)
      if (words[0] == command.name) return paint(command, words, error);
    return fail(error, "unknown command '" + words[0] + "'");
  }

  bool finish(std::string& error) {
    lineNo_ = std::max(lineNo_, 1);
    if (out_.empty()) return fail(error, "no picture");
    return true;
  }

 private:
  bool fail(std::string& error, const std::string& reason) const {
    error = fileName_ + ":" + std::to_string(lineNo_) + ": " + reason;
    return false;
  }

  bool picture(const std::vector<std::string>& words, std::string& error) {
    if (words.size() != 4) return fail(error, "picture takes NAME W H");
    if (!validName(words[1])) return fail(error, "bad picture name '" + words[1] + "'");
    if (!names_.insert(words[1]).second) return fail(error, "picture '" + words[1] + "' given twice");
    long w = 0, h = 0;
    if (!parseLong(words[2], w) || !parseLong(words[3], h) || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
      return fail(error, "picture size must be 1.." + std::to_string(kMaxSide));
    Picture p;
    p.name = words[1];
    p.width = static_cast<int>(w);
    p.height = static_cast<int>(h);
    // Starts as transparent black. The size check above keeps this at 4096 * 4096 * 4 bytes, or 64
    // MiB, at most.
    p.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    out_.push_back(std::move(p));
    return true;
  }

  bool paint(const Command& command, const std::vector<std::string>& words, std::string& error) {
    if (out_.empty()) return fail(error, std::string(command.name) + " before any picture");
    const bool isGradient = words[0] == "gradient";
    // One more for the command word itself: a gradient line has 1 + 12 + 1 = 14 words.
    if (words.size() != command.numbers + 1 + (isGradient ? 1 : 0))
      return fail(error, std::string(command.name) + " takes " + std::to_string(command.numbers) + " numbers" +
                             (isGradient ? " and horizontal|vertical" : ""));
    std::vector<long> n(command.numbers);
    for (size_t i = 0; i < n.size(); ++i)
      if (!parseLong(words[i + 1], n[i])) return fail(error, "bad number '" + words[i + 1] + "'");
    const size_t colors = isGradient ? 8 : 4;
    // The colours come last, so this is also the count of measures: 0 for fill, 3 for circle, 5
    // for outline. Number i comes from words[i + 1], which is the word the messages quote. For
    // fill the size check below has nothing to visit.
    const size_t firstColor = command.numbers - colors;
    for (size_t i = firstColor; i < n.size(); ++i)
      if (n[i] < 0 || n[i] > 255) return fail(error, "colour value '" + words[i + 1] + "' is not 0..255");
    // Positions (the first two numbers) may lie outside and are clipped; sizes, thickness and radius
    // may not be negative.
    for (size_t i = 2; i < firstColor; ++i)
      if (n[i] < 0) return fail(error, "negative size '" + words[i + 1] + "'");
    Color a{}, b{};
    for (int i = 0; i < 4; ++i) {
      a.c[i] = static_cast<unsigned char>(n[firstColor + i]);
      if (isGradient) b.c[i] = static_cast<unsigned char>(n[firstColor + 4 + i]);
    }
    Painter painter{out_.back()};
    const std::string& name = words[0];
    if (name == "fill") {
      painter.rect(0, 0, painter.picture.width, painter.picture.height, a);
    } else if (name == "rect") {
      painter.rect(n[0], n[1], n[2], n[3], a);
    } else if (name == "outline") {
      painter.outline(n[0], n[1], n[2], n[3], n[4], a);
    } else if (name == "circle") {
      painter.circle(n[0], n[1], n[2], a);
    } else {
      const std::string& direction = words.back();
      if (direction != "horizontal" && direction != "vertical")
        return fail(error, "gradient direction must be horizontal or vertical, not '" + direction + "'");
      painter.gradient(n[0], n[1], n[2], n[3], a, b, direction == "horizontal");
    }
    return true;
  }

  // Held by reference, like the picture vector, so both must outlive the parser.
  const std::string& fileName_;
  std::vector<Picture>& out_;
  std::set<std::string> names_;
  int lineNo_ = 0;
};

}  // namespace

// Pictures gather in a local vector, so on failure `out` keeps whatever it held before the call.
bool paintDescription(const std::string& text, const std::string& fileName, std::vector<Picture>& out,
                      std::string& error) {
  std::vector<Picture> pictures;
  Parser parser(fileName, pictures);
  std::istringstream in(text);
  int lineNo = 0;
  for (std::string raw; std::getline(in, raw);)
    if (!parser.line(raw, ++lineNo, error)) return false;
  if (!parser.finish(error)) return false;
  out = std::move(pictures);
  return true;
}

}  // namespace picgen
