// Text on the headless GL view, best of five runs each:
//   glyphs       distinct glyphs drawn into atlas pages by a fresh manager, against FreeType alone
//                rendering the same glyphs of the same faces to bitmaps (ratio above 1: faster)
//   markup       the 1 KB chat piece that brings a 400-wide rich label to 1, 10 and 100 KB, parsed and
//                laid out, per KB, against the same characters laid out plain (ratio = rich / plain)
//   adversarial  hostile mark-up of growing size; exponent = ln(T(80,000) / T(10,000)) / ln 8
//                (1: linear)
// followed by goal lines.
#include <GLES2/gl2.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../BenchGoal.h"
#include "engine/base/Array.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/gl/GLView.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/Utf8.h"
#include "framework/orvane/ui/KvRichLabel.h"
#include "framework/orvane/ui/KvSharedFontManager.h"

namespace {

using Clock = std::chrono::steady_clock;

// The glFinish is inside the timed span, so GL work that f only queued is paid for here and not by
// the next measurement.
double seconds(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  glFinish();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Keeps the smallest of the values f returns, since load on the machine can only add time. f does
// its own timing, so it can leave set-up out; with runs at 0 the result is 1e300.
double best(int runs, const std::function<double()>& f) {
  double b = 1e300;
  for (int i = 0; i < runs; ++i) b = std::min(b, f());
  return b;
}

// No Director loop runs in this bench, so autoreleased objects stay in the current pool until this
// clears it. Retain whatever must outlive the call.
void drain() { engine::PoolManager::sharedPoolManager()->getCurrentPool()->clear(); }

// 3,000 codes from U+4E00 and the 94 ASCII codes 0x21 to 0x7E, 3,094 in all with no repeats, so no
// request within one size can be served by an earlier one.
std::vector<char32_t> glyphSet() {
  std::vector<char32_t> codes;
  for (char32_t c = 0x4E00; c < 0x4E00 + 3000; ++c) codes.push_back(c);
  for (char32_t c = 0x21; c < 0x7F; ++c) codes.push_back(c);
  return codes;
}

// Both glyph rates multiply by a literal 3.0, which has to match the number of sizes here.
const int kSizes[] = {16, 20, 24};

double atlasGlyphsPerSecond() {
  const std::vector<char32_t> codes = glyphSet();
  const double s = best(5, [&] {
    // A new manager for each run, made before the clock starts, so every run begins without glyphs
    // left by the last one.
    KvSharedFontManager::destroyKvSharedFontManager();
    KvSharedFontManager* fonts = KvSharedFontManager::sharedKvSharedFontManager();
    return seconds([&] {
      for (int size : kSizes) {
        for (char32_t c : codes) {
          std::string bytes;
          engine::utf8::append(bytes, c);
          fonts->getFontInfo("Arial", size, c, bytes.c_str());
        }
      }
    });
  });
  // Three sizes of 3,094 codes make 9,282 requests, divided by the best run's seconds.
  return 3.0 * codes.size() / s;
}

double freetypeGlyphsPerSecond() {
  const std::vector<char32_t> codes = glyphSet();
  const std::vector<FT_Face>& chain = engine::FontLibrary::getInstance()->chainFor("Arial");
  const double s = best(5, [&] {
    return seconds([&] {
      for (int size : kSizes) {
        // FreeType takes sizes in 1/64 point, so 16 becomes 1024; at 72 dpi a point is a pixel.
        // The width of 0 means the same as the height.
        for (FT_Face f : chain) FT_Set_Char_Size(f, 0, size * 64, 72, 72);
        for (char32_t c : codes) {
          for (FT_Face f : chain) {
            // Index 0 means the face lacks the character, so the first face in the chain that has
            // it renders it. A code found in no face costs only the look-ups but still counts in
            // the rate.
            if (FT_UInt index = FT_Get_Char_Index(f, c)) {
              FT_Load_Glyph(f, index, FT_LOAD_RENDER);
              break;
            }
          }
        }
      }
    });
  });
  return 3.0 * codes.size() / s;
}

// About 1 KB of chat: spans, links, breaks and Chinese, from a fixed seed.
std::string chatPiece(unsigned seed, std::string& plain) {
  static const char* words[] = {"hello", "team", "boss", "loot", "\xE4\xB8\x96\xE7\x95\x8C", "\xE6\x88\x98\xE6\x96\x97",
                                "ready", "go", "\xE5\x85\xAC\xE4\xBC\x9A", "gold"};
  static const char* colours[] = {"#FF0000", "#00FF00", "#FFD050", "#A0C8FF"};
  std::string out;
  plain.clear();
  // A linear congruential step that uses the upper 16 bits, as the low bits of such a generator
  // repeat quickly. It advances the by-value seed, so equal seeds give equal text.
  auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  // Stops at the first item that reaches 1,000 bytes, so the piece ends on a whole tag and is
  // slightly longer than that.
  while (out.size() < 1000) {
    const char* w = words[rnd() % 10];
    switch (rnd() % 4) {
      case 0:
        out += std::string("<font color='") + colours[rnd() % 4] + "'>" + w + "</font> ";
        break;
      case 1:
        out += std::string("<a data='p") + std::to_string(rnd() % 100) + "' line='true'>" + w + "</a> ";
        break;
      case 2:
        out += std::string(w) + "<br>";
        plain += std::string(w) + "\n";
        // Continues the while loop, not the switch: the line break already ends this word in
        // plain, so the space added below is skipped.
        continue;
      default:
        out += std::string(w) + " ";
    }
    plain += std::string(w) + " ";
  }
  return out;
}

// Microseconds per KB: u1, u10 and u100 for the 1st, 10th and 100th append to one label, plain for
// the stripped text laid out in one call.
struct Markup {
  double u1, u10, u100, plain;
};

Markup markupFigures() {
  std::string plain;
  const std::string piece = chatPiece(42, plain);
  // Each side is divided by its own length: the rich figures per KB of mark-up, tags included, the
  // plain one per KB of bare characters.
  const double kb = piece.size() / 1024.0, plainKb = plain.size() / 1024.0;
  Markup m{1e300, 1e300, 1e300, 1e300};
  // The glyphs are warm after the first run; five more are timed.
  for (int run = 0; run < 6; ++run) {
    KvRichLabel* label = KvRichLabel::create();
    label->retain();
    label->setDimensions(engine::Size(400, 0));
    for (int k = 1; k <= 100; ++k) {
      // Times the k-th append alone, not the sum so far. u100 is thus the cost of one more piece
      // on a label that already holds 99, and it rises above u1 if an append redoes earlier work.
      const double us = seconds([&] { label->appendFormatText(piece.c_str()); }) * 1e6 / kb;
      if (run == 0) continue;
      if (k == 1) m.u1 = std::min(m.u1, us);
      if (k == 10) m.u10 = std::min(m.u10, us);
      if (k == 100) m.u100 = std::min(m.u100, us);
    }
    label->release();
    drain();
    engine::Array* nodes = engine::Array::create();
    KvSharedFontManager* fonts = KvSharedFontManager::sharedKvSharedFontManager();
    const double us = seconds([&] {
      fonts->updateBatchNodeSprite(nodes, "Arial", 16, plain.c_str(), engine::Size(400, 0), engine::Color3B(255, 255, 255));
    }) * 1e6 / plainKb;
    if (run > 0) m.plain = std::min(m.plain, us);
    drain();
  }
  return m;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * n);
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The caller builds the markup before the clock starts, and the label's release and the pool's
// clearing come after it stops, so the figure is appendFormatText and glFinish only. No dimensions
// are set on this label.
double layoutMs(const std::string& markup, int runs) {
  return best(runs, [&] {
    KvRichLabel* label = KvRichLabel::create();
    label->retain();
    const double s = seconds([&] { label->appendFormatText(markup.c_str()); });
    label->release();
    drain();
    return s * 1e3;
  });
}

}  // namespace

int main() {
  engine::GLView* view = engine::GLView::sharedOpenGLView();
  view->setFrameSize(960, 640);
  if (!view->initContext()) {
    std::printf("text: no GL context\n");
    return 1;
  }
  engine::Director::getInstance()->setOpenGLView(view);
  // An empty sink drops what the engine logs from here on, which keeps messages out of the
  // figures.
  engine::setLogSink([](engine::LogPriority, const std::string&) {});

  const double g = atlasGlyphsPerSecond(), f = freetypeGlyphsPerSecond();
  std::printf("glyphs: pages %.0f/s freetype %.0f/s ratio %.3f\n", g, f, g / f);

  const Markup m = markupFigures();
  std::printf("markup: rich %.1f %.1f %.1f us/KB at 1 10 100 KB plain %.1f us/KB ratio %.2f\n", m.u1, m.u10, m.u100,
              m.plain, m.u100 / m.plain);

  struct Kind {
    const char* name;
    std::string (*make)(int n);
  };
  // n is a tag count, not a length in bytes. The shapes are tags never closed, one closing tag
  // after n opened, n properly nested pairs, and n opened tags with a break after each.
  const Kind kinds[] = {
      {"unclosed", [](int n) { return repeat("<a>", n) + "text"; }},
      {"closer", [](int n) { return repeat("<a>", n) + "text</a>"; }},
      {"deep", [](int n) { return repeat("<a>", n) + "t" + repeat("</a>", n); }},
      {"breaks", [](int n) { return repeat("<a><br>", n); }},
  };
  std::vector<double> exponents;
  for (const Kind& k : kinds) {
    const int ns[] = {10000, 20000, 40000, 80000};
    double t[4];
    for (int i = 0; i < 4; ++i) t[i] = layoutMs(k.make(ns[i]), 3);
    // Ordinary text of the same byte length as the largest case; for "unclosed" that is 80,000 * 3
    // + 4 = 240,004 characters.
    const double tp = layoutMs(std::string(k.make(ns[3]).size(), 'x'), 3);
    // n grows 8 times from first to last, so a time that grows 8 times gives 1 and one that grows
    // 64 times gives 2. The goal of 1.3 below allows about 15 times.
    const double e = std::log(t[3] / t[0]) / std::log(8.0);
    exponents.push_back(e);
    std::printf("adversarial %s: n %d %d %d %d ms %.1f %.1f %.1f %.1f plain %.1f ms ratio %.2f exponent %.2f\n", k.name,
                ns[0], ns[1], ns[2], ns[3], t[0], t[1], t[2], t[3], tp, t[3] / tp, e);
  }
  const double host = layoutMs(repeat("<a>", 20000) + std::string(200 * 1024, '\r'), 3);
  std::printf("hostile line: 20,000 unclosed tags and 200 KB of carriage returns %.1f ms\n", host);

  benchgoal::print("glyphs: pages over freetype", g / f, benchgoal::Better::Above, 0.05);
  benchgoal::print("markup: 100 KB over 1 KB per KB", m.u100 / m.u1, benchgoal::Better::Below, 4.0);
  // exponents was filled in the order of kinds, so one index serves both.
  for (size_t i = 0; i < exponents.size(); ++i) {
    const std::string name = std::string("adversarial ") + kinds[i].name + ": exponent";
    benchgoal::print(name.c_str(), exponents[i], benchgoal::Better::Below, 1.3);
  }
  benchgoal::print("hostile line ms", host, benchgoal::Better::Below, 3000);
  KvSharedFontManager::destroyKvSharedFontManager();
  return 0;
}
