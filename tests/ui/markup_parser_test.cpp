// The mark-up parser: the language by example, failed elements rolled back to plain text, and
// linear work on the inputs a hostile chat line can bring.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "framework/orvane/ui/KvMiniHtmlParser.h"

namespace {

// One segment as "text" followed by its elements, outermost first: a{data=1}/font{size=12}.
std::string describe(const KvMiniHtmlParser::Data& d) {
  // A break shows its source text without quotes, so the two spellings stay distinguishable as BR
  // followed by what was written, while text is quoted so that an empty segment still shows as ''.
  std::string out = d.isBreak ? "BR" + d.text : "'" + d.text + "'";
  for (const auto* atom : d.atoms()) {
    out += " " + atom->name;
    std::string attrs;
    // The innermost element may have gained attributes after this segment was made, so its list is
    // cut to the count stored with the segment. In a{k=1,v=y} the text made inside v's value shows
    // k alone; the elements further out are shown with their full lists.
    size_t count = atom == d.innermost ? d.innermostAttrCount : atom->attrs.size();
    for (size_t i = 0; i < count; ++i) {
      attrs += (i ? "," : "") + atom->attrs[i].name + "=" + atom->attrs[i].value;
    }
    if (!attrs.empty()) out += "{" + attrs + "}";
  }
  return out;
}

std::vector<std::string> parse(const std::string& markup) {
  KvMiniHtmlParser parser;
  std::vector<std::string> out;
  // Each segment is turned into a string of its own here, while the parser that owns the elements
  // is still alive.
  for (const auto& d : parser.Parse(markup.c_str())) out.push_back(describe(d));
  return out;
}

// An empty list of segments means the markup yields nothing, not even an empty text.
struct Case {
  const char* markup;
  std::vector<std::string> segments;
};

TEST(MarkupParser, Language) {
  const Case cases[] = {
      {"abc", {"'abc'"}},
      {"a<font color='#FF0000' size=\"20\">b</font>c", {"'a'", "'b' font{color=#FF0000,size=20}", "'c'"}},
      {"x<br>y<br/>z", {"'x'", "BR<br>", "'y'", "BR<br/>", "'z'"}},
      {"<a data='1'><font size='12'>t</font></a>", {"'t' a{data=1} font{size=12}"}},
      {"<img image='i.png'/>", {"'' img{image=i.png}"}},
      {"<b></b>", {}},
      {"<b>x</i>", {"'x' b"}},
      {"<b>x</>", {"'x' b"}},
      {"1 < 2", {"'1 < 2'"}},
      {"<font size=12>x</font>", {"'<font size=12>x</font>'"}},
      {"<a data='it\\'s'>t</a>", {"'t' a{data=it\\'s}"}},
      {"<a data=''>t</a>", {"'t' a{data=}"}},
      {"<a t='say \"hi\"'>x</a>", {"'x' a{t=say \"hi\"}"}},
      {"<a\tx = 'v' >t</a >", {"'t' a{x=v}"}},
      {"<a x='1'y='2'>t</a>", {"'t' a{x=1,y=2}"}},
      // A line feed is no space inside a tag.
      {"<a x='1'\ny='2'>t</a>", {"'<a x='1'\ny='2'>t</a>'"}},
      // Names end at a digit or a hyphen.
      {"<h1>t</h1>", {"'<h1>t</h1>'"}},
      // An escaped closer is text.
      {"<a>x\\</a>y</a>", {"'x\\</a>y' a"}},
      {"<a>x<br>y</a>", {"'x' a", "BR<br> a", "'y' a"}},
      {"<br x='1'>t</br>", {"'t' br{x=1}"}},
      {"<a/ >", {"'<a/ >'"}},
      {"a<b/>c", {"'a'", "'' b", "'c'"}},
      // A line break inside an attribute value is a break of its own, made while the element's
      // earlier attributes were known; the value is what follows it.
      {"<a k='1' v='x<br>y'>t</a>", {"'x' a{k=1}", "BR<br> a{k=1}", "'t' a{k=1,v=y}"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.markup), c.segments) << c.markup;
  }
}

// A failed element leaves nothing of what its content produced: its bytes are plain text, once.
TEST(MarkupParser, FailedElementsRollBack) {
  // An element that fails gives back its opening tag as text and what follows is read afresh, so a
  // valid element inside it survives, now without the failed one around it. This holds inside
  // attribute values too: b is only value text while a is being tried, and becomes an element once
  // a has failed for want of a closer.
  const Case cases[] = {
      {"<a><b>x</b>", {"'<a>'", "'x' b"}},
      {"<a><b>x</b>y", {"'<a>'", "'x' b", "'y'"}},
      {"<a>unclosed", {"'<a>unclosed'"}},
      {"<a x='1'><b>x</b", {"'<a x='1'><b>x</b'"}},
      {"<a><b><c>deep</c></b>", {"'<a>'", "'deep' b c"}},
      {"<a x='<b>y</b>'>", {"'<a x=''", "'y' b", "''>'"}},
      {"<a><br>x", {"'<a>'", "BR<br>", "'x'"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.markup), c.segments) << c.markup;
  }
}

TEST(MarkupParser, LongPiecesAndReuse) {
  std::string run(100000, 'x');
  std::string value(20000, 'v');
  std::string markup = run + "<font color='" + value + "'>" + run + "</font>";
  KvMiniHtmlParser parser;
  const auto& first = parser.Parse(markup.c_str());
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].text, run);
  EXPECT_EQ(first[1].text, run);
  ASSERT_NE(first[1].attribute(first[1].innermost, "color"), nullptr);
  EXPECT_EQ(*first[1].attribute(first[1].innermost, "color"), value);
  // An attribute the element lacks answers a null pointer, which keeps it apart from one that is
  // present but empty.
  EXPECT_EQ(first[1].attribute(first[1].innermost, "size"), nullptr);

  // The same parser has just produced two segments; one here shows that a new call starts from
  // nothing instead of adding to the earlier result.
  EXPECT_EQ(parser.Parse("abc").size(), 1u);
  EXPECT_TRUE(parser.Parse(nullptr).empty());
  EXPECT_TRUE(parser.Parse("").empty());
  // Bytes after a zero byte are still the caller's: the length decides.
  EXPECT_EQ(parser.Parse("a\0<b>c</b>", 10).size(), 2u);
}

TEST(MarkupParser, DeepValidNesting) {
  const int depth = 20000;
  std::string markup;
  // The x after opening i lies inside i + 1 elements, so there is one segment per level and the
  // last one carries all 20000.
  for (int i = 0; i < depth; ++i) markup += "<a d='" + std::to_string(i) + "'>x";
  for (int i = 0; i < depth; ++i) markup += "</a>";
  KvMiniHtmlParser parser;
  const auto& segments = parser.Parse(markup.c_str());
  ASSERT_EQ(segments.size(), static_cast<size_t>(depth));
  auto innermost = segments.back().atoms();
  ASSERT_EQ(innermost.size(), static_cast<size_t>(depth));
  // Elements come outermost first: the front is the one opened first, with d=0, and the back the
  // deepest, with d=19999.
  EXPECT_EQ(*segments.back().attribute(innermost.front(), "d"), "0");
  EXPECT_EQ(*segments.back().attribute(innermost.back(), "d"), std::to_string(depth - 1));
}

// Work per input byte stays flat as the hostile inputs grow eightfold.
TEST(MarkupParser, WorkIsLinearOnHostileInput) {
  auto repeat = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  struct Kind {
    const char* name;
    std::string (*make)(int n);
  };
  // The makers below are plain function pointers, so their lambdas can't capture anything. A
  // static variable is usable without a capture, and the plus sign turns the lambda into the
  // pointer it holds.
  static std::string (*rep)(const std::string&, int) = +repeat;
  const Kind kinds[] = {
      {"unclosed", [](int n) { return rep("<a>", n) + "text"; }},
      {"closer", [](int n) { return rep("<a>", n) + "text</a>"; }},
      {"deep", [](int n) { return rep("<a>", n) + "t" + rep("</a>", n); }},
      {"breaks", [](int n) { return rep("<a><br>", n); }},
      {"values", [](int n) { return rep("<a x='", n) + "'"; }},
      {"long closer", [](int n) { return rep("<a>", n) + "</" + std::string(n, 'z') + " x"; }},
      {"attrs", [](int n) { return "<a" + rep(" k='v'", n) + " bad"; }},
      {"nested attrs", [](int n) { return rep("<a k='<b j=\"", n) + "x"; }},
  };
  for (const auto& kind : kinds) {
    KvMiniHtmlParser parser;
    std::string small = kind.make(5000), large = kind.make(40000);
    parser.Parse(small.c_str());
    double perByteSmall = double(parser.steps()) / small.size();
    parser.Parse(large.c_str());
    double perByteLarge = double(parser.steps()) / large.size();
    // Counted steps are compared, not time, so the speed of the machine doesn't matter. With 4
    // steps per byte on the small input the large one must stay below 5.8; quadratic work would
    // bring it to about 32.
    EXPECT_LT(perByteLarge, perByteSmall * 1.2 + 1) << kind.name;
  }
}

}  // namespace

namespace {

// The language read literally (scan, recurse, roll back on failure): exponential on hostile input,
// exact on small ones. The parser must agree with it on every random piece.
class LiteralParser {
 public:
  std::vector<std::string> parse(const std::string& text) {
    s_ = text;
    out_.clear();
    stack_.clear();
    dataParse(0, "", true);
    return out_;
  }

 private:
  // The position may equal the text's length, where nothing matches, but must not exceed it, or
  // compare throws.
  bool at(size_t p, const char* prefix) const { return s_.compare(p, std::strlen(prefix), prefix) == 0; }
  // The cast keeps bytes above 127 from reaching isalpha as negative values, for which its
  // behaviour is undefined.
  static bool name(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  size_t eat(size_t p) const {
    while (p < s_.size() && (s_[p] == ' ' || s_[p] == '\t')) ++p;
    return p;
  }
  // Answers p itself when no name starts there; callers compare the two to detect that.
  size_t nameEnd(size_t p) const {
    while (p < s_.size() && name(s_[p])) ++p;
    return p;
  }
  void add(bool isBreak, const std::string& text) {
    std::string d = isBreak ? "BR" + text : "'" + text + "'";
    for (const auto& a : stack_) d += " " + a;
    out_.push_back(d);
  }
  // Returns where the scan stopped; the last run (for attribute values) in run_.
  size_t dataParse(size_t p, const std::string& term, bool tags) {
    size_t start = p, q = p;
    run_.clear();
    while (q < s_.size()) {
      // Just the one character before the terminator is looked at, and the backslash stays in the
      // text.
      if (!term.empty() && s_[q] == term[0] && (q == 0 || s_[q - 1] != '\\') && at(q, term.c_str())) break;
      size_t br = at(q, "<br>") ? 4 : at(q, "<br/>") ? 5 : 0;
      if (br) {
        if (q > start) add(false, s_.substr(start, q - start));
        add(true, s_.substr(q, br));
        // Moving start past the break is what leaves an attribute with the part after its last
        // break: x, a break and y give the value y.
        q = start = q + br;
        continue;
      }
      size_t before = out_.size(), after;
      if (tags && s_[q] == '<') {
        std::string run = s_.substr(start, q - start);
        if (atomParse(q, after)) {
          // The text before the element is recorded late, once the element is known to be good, so
          // it has to go in ahead of the segments the element added. By now the stack is back to
          // the enclosing elements, which are the ones this text belongs to.
          if (!run.empty()) out_.insert(out_.begin() + before, stackText("'" + run + "'"));
          q = start = after;
          continue;
        }
        // Drops whatever the failed attempt recorded. The scan then moves on by one character, so
        // the bracket joins the current run and the rest is tried again.
        out_.resize(before);
      }
      ++q;
    }
    // Set last because nested calls overwrite run_. For an attribute value this is the result, and
    // it isn't recorded as a segment.
    run_ = s_.substr(start, q - start);
    if (tags && q > start) add(false, run_);
    return q;
  }
  std::string stackText(std::string d) const {
    for (const auto& a : stack_) d += " " + a;
    return d;
  }
  bool atomParse(size_t p, size_t& out) {
    size_t e = nameEnd(p + 1);
    if (e == p + 1) return false;
    std::string atom = s_.substr(p + 1, e - p - 1), attrs;
    // Pushed before the attributes are read, so that segments made inside a value already carry
    // this element. From here on failures leave the loop with break, never return, so that the pop
    // below runs.
    stack_.push_back(atom);
    bool ok = false;
    for (size_t r = eat(e);; r = eat(r)) {
      if (r < s_.size() && s_[r] == '/') {
        if (at(r, "/>")) {
          add(false, "");
          out = r + 2;
          ok = true;
        }
        break;
      }
      if (r < s_.size() && s_[r] == '>') {
        size_t stop = dataParse(r + 1, "</", true);
        if (stop >= s_.size()) break;
        // The closing name isn't compared with the opening one; a different name or none closes
        // the element as well.
        size_t c = eat(nameEnd(stop + 2));
        if (c < s_.size() && s_[c] == '>') {
          out = c + 1;
          ok = true;
        }
        break;
      }
      size_t n = nameEnd(r);
      if (n == r) break;
      size_t eq = eat(n);
      if (eq >= s_.size() || s_[eq] != '=') break;
      size_t qt = eat(eq + 1);
      if (qt >= s_.size() || (s_[qt] != '\'' && s_[qt] != '"')) break;
      // The value ends at the same kind of quote that opened it, so the other kind may stand
      // inside.
      size_t close = dataParse(qt + 1, std::string(1, s_[qt]), false);
      if (close >= s_.size()) break;
      attrs += (attrs.empty() ? "" : ",") + s_.substr(r, n - r) + "=" + run_;
      // Updated after the value has been read, so breaks inside it show the earlier attributes
      // alone.
      stack_.back() = atom + "{" + attrs + "}";
      r = close + 1;
    }
    stack_.pop_back();
    return ok;
  }

  std::string s_, run_;
  // The open elements, outermost first, each already written out with the attributes read so far.
  std::vector<std::string> stack_;
  std::vector<std::string> out_;
};

TEST(MarkupParser, AgreesWithTheLiteralReadingOnRandomPieces) {
  const char* pieces[] = {"<", ">", "/", "a", "b", "'", "\"", "=", " ", "\\", "<br>", "<br/>", "</a>", "<a>", "x", "\n", "<b k='"};
  unsigned seed = 12345;
  // The fixed seed makes each run try the same inputs. The high bits are used because the low bits
  // of such a generator repeat after short periods.
  auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  LiteralParser literal;
  for (int i = 0; i < 20000; ++i) {
    std::string markup;
    // One to fourteen pieces keep the literal reading's exponential cost affordable.
    int n = 1 + rnd() % 14;
    for (int k = 0; k < n; ++k) markup += pieces[rnd() % (sizeof pieces / sizeof *pieces)];
    ASSERT_EQ(parse(markup), literal.parse(markup)) << markup;
  }
}

}  // namespace
