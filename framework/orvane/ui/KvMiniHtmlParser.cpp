/*
 * Parses mark-up in two passes over a private copy of the text. analyse walks right to left and
 * fills per-offset tables saying where elements, closing tags, attribute lists and quoted values
 * end; emit then walks left to right, trusts those tables and appends segments. The order matters,
 * because emit and openElement do no error checks of their own. Segments point into atomStore_, a
 * deque, whose elements keep their addresses as more are pushed.
 */
#include "framework/orvane/ui/KvMiniHtmlParser.h"

#include <cstring>
#include <limits>

#include "engine/base/Log.h"

namespace {

// Both markers are negative, so a test for >= 0 means "parsed, and ends here". kUnknown is a slot
// not yet decided; kFail is a decided failure that need not be tried again.
constexpr int32_t kUnknown = -2;
constexpr int32_t kFail = -1;

bool isNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

std::vector<const KvMiniHtmlParser::Atom*> KvMiniHtmlParser::Data::atoms() const {
  std::vector<const Atom*> chain;
  for (const Atom* a = innermost; a; a = a->parent) chain.push_back(a);
  return {chain.rbegin(), chain.rend()};
}

const std::string* KvMiniHtmlParser::Data::attribute(const Atom* atom, const char* name) const {
  if (!atom || !name) return nullptr;
  // The atom may have gained attributes after this segment was made. In <a x="1" y="p<br>q"> the
  // segment "p" has a count of 1, so it finds x but gets nullptr for y. With duplicate names the
  // first one wins.
  size_t count = atom == innermost ? innermostAttrCount : atom->attrs.size();
  for (size_t i = 0; i < count && i < atom->attrs.size(); ++i) {
    if (atom->attrs[i].name == name) return &atom->attrs[i].value;
  }
  return nullptr;
}

const std::vector<KvMiniHtmlParser::Data>& KvMiniHtmlParser::Parse(const char* text) {
  return Parse(text, text ? std::strlen(text) : 0);
}

const std::vector<KvMiniHtmlParser::Data>& KvMiniHtmlParser::Parse(const char* text, size_t length) {
  dataList_.clear();
  atomStore_.clear();
  steps_ = 0;
  if (!text || length == 0) return dataList_;
  // Offsets are 32-bit; nobody sends a gigabyte of mark-up, but if it comes it is shown as text.
  if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2)) {
    engine::logWithPriority(engine::LogPriority::Error, "KvMiniHtmlParser: %zu bytes of mark-up taken as plain text", length);
    dataList_.push_back(Data{false, std::string(text, length), nullptr, 0});
    return dataList_;
  }
  input_.assign(text, length);  // the copy ends in a zero byte, which every scan stops at
  length_ = static_cast<int32_t>(length);
  analyse();
  emit();
  // The six tables hold a 4-byte entry per input byte, about 24 KB for 1,000 bytes of text. The
  // segments do not refer to them, so their memory is given back rather than kept for the next
  // call.
  for (auto* v : {&elementEnd_, &contentStop_, &attrListEnd_, &closeEnd_, &nextQuote_[0], &nextQuote_[1]}) {
    v->clear();
    v->shrink_to_fit();
  }
  return dataList_;
}

int32_t KvMiniHtmlParser::breakTagLength(int32_t at) const {
  const char* s = input_.c_str() + at;
  // Each character is tested only after the one before it matched, so the terminating zero ends
  // the test before anything past it is read. "<br />" does not match here; it parses as a
  // self-closing element named br.
  if (s[0] != '<' || s[1] != 'b' || s[2] != 'r') return 0;
  if (s[3] == '>') return 4;
  if (s[3] == '/' && s[4] == '>') return 5;
  return 0;
}

bool KvMiniHtmlParser::isStop(int32_t at) const {
  const char* s = input_.c_str();
  return s[at] == '<' && s[at + 1] == '/' && (at == 0 || s[at - 1] != '\\');
}

int32_t KvMiniHtmlParser::eat(int32_t at) const {
  while (IsSpace(input_[at])) ++at;
  return at;
}

int32_t KvMiniHtmlParser::nameEnd(int32_t at) const {
  while (isNameChar(input_[at])) ++at;
  return at;
}

int32_t KvMiniHtmlParser::valueEnd(int32_t from, char quote) const {
  // The table holds length_ where no unescaped quote follows, which becomes kFail here.
  int32_t end = nextQuote_[quote == '"'][from];
  return end < length_ ? end : kFail;
}

// Right to left: every scan only looks further right, so what it needs is already decided.
void KvMiniHtmlParser::analyse() {
  const int32_t n = length_;
  const size_t slots = static_cast<size_t>(n) + 1;
  elementEnd_.assign(slots, kUnknown);
  contentStop_.assign(slots, n);
  attrListEnd_.assign(slots, kUnknown);
  closeEnd_.assign(slots, kUnknown);
  nextQuote_[0].assign(slots, n);
  nextQuote_[1].assign(slots, n);
  const char* s = input_.c_str();
  // The tables have one slot beyond the last byte, already set to the end value, so entries at q +
  // 1 and jumps to the very end stay in range.
  for (int32_t q = n - 1; q >= 0; --q) {
    ++steps_;
    for (int k = 0; k < 2; ++k) {
      char quote = k ? '"' : '\'';
      nextQuote_[k][q] = (s[q] == quote && (q == 0 || s[q - 1] != '\\')) ? q : nextQuote_[k][q + 1];
    }
    int32_t breakLength = breakTagLength(q);
    // Must come before contentStop_[q] is set, since that jumps over an element starting here.
    // elementEnd itself looks up contentStop_ further right, where it is already final.
    if (s[q] == '<' && !breakLength) elementEnd_[q] = elementEnd(q);
    if (isStop(q)) {
      contentStop_[q] = q;
      continue;
    }
    int32_t next = q + 1;
    if (breakLength) {
      next = q + breakLength;
    } else if (s[q] == '<' && elementEnd_[q] >= 0) {
      next = elementEnd_[q];
    }
    // A content scan steps over whole breaks and elements, so it stops at its own closing tag and
    // not at a nested one. In "<b>x</b>", contentStop_[4] is 4 and offset 3 copies it;
    // elementEnd_[0] becomes 8, and contentStop_[0] takes the end value, 8.
    contentStop_[q] = contentStop_[next];
  }
}

int32_t KvMiniHtmlParser::elementEnd(int32_t at) {
  int32_t name = nameEnd(at + 1);
  steps_ += name - at;
  if (name == at + 1) return kFail;
  int32_t end = attributeListEnd(name);
  if (end == kFail) return kFail;
  // Self-closing: the list ended at the "/" of "/>", so the element ends two bytes on and has no
  // content to look for.
  if (input_[end] == '/') return end + 2;
  int32_t stop = contentStop_[end + 1];
  if (stop >= length_) return kFail;  // the content ran to the end: unclosed
  return closingTagEnd(stop);
}

int32_t KvMiniHtmlParser::closingTagEnd(int32_t at) {
  // Many unfinished elements can share one stop, so the outcome is remembered and the closing tag
  // is scanned once. Its name is not compared with the opening one: "<a>x</b>" is one element.
  if (closeEnd_[at] != kUnknown) return closeEnd_[at];
  int32_t p = eat(nameEnd(at + 2));
  steps_ += p - at;
  return closeEnd_[at] = input_[p] == '>' ? p + 1 : kFail;
}

// Attribute lists are read item by item; each item's start is remembered with the list's outcome,
// so overlapping tries (an element inside another's attribute value) never read an item twice.
int32_t KvMiniHtmlParser::attributeListEnd(int32_t at) {
  const char* s = input_.c_str();
  chain_.clear();
  int32_t result = kFail;
  int32_t p = at;
  while (true) {
    ++steps_;
    // What follows an item's start does not depend on who asks, so a decided slot settles every
    // start gathered in chain_ so far.
    if (attrListEnd_[p] != kUnknown) {
      result = attrListEnd_[p];
      break;
    }
    chain_.push_back(p);
    int32_t r = eat(p);
    steps_ += r - p;
    if (s[r] == '/') {
      result = s[r + 1] == '>' ? r : kFail;
      break;
    }
    if (s[r] == '>') {
      result = r;
      break;
    }
    int32_t e = nameEnd(r);
    steps_ += e - r;
    if (e == r) break;
    e = eat(e);
    if (s[e] != '=') break;
    e = eat(e + 1);
    if (s[e] != '\'' && s[e] != '"') break;
    int32_t close = valueEnd(e + 1, s[e]);
    if (close == kFail) break;
    p = close + 1;
  }
  // In <a x="1" y="2"> the items start at offsets 2, 8 and 14, and all three slots receive 14, the
  // position of ">". After a break out of the loop on bad input they receive kFail instead.
  for (int32_t x : chain_) attrListEnd_[x] = result;
  return result;
}

void KvMiniHtmlParser::addSegment(bool isBreak, int32_t from, int32_t to, const Atom* atom, size_t attrCount) {
  dataList_.push_back(Data{isBreak, input_.substr(from, to - from), atom, attrCount});
}

// Reads the opening tag of an element known to parse; values' line breaks become segments.
const KvMiniHtmlParser::Atom* KvMiniHtmlParser::openElement(int32_t at, const Atom* parent, int32_t& contentBegin) {
  const char* s = input_.c_str();
  int32_t name = nameEnd(at + 1);
  atomStore_.push_back(Atom{input_.substr(at + 1, name - at - 1), {}, parent});
  // This reference, and the parent pointers of nested elements, stay valid because push_back on a
  // deque does not move existing elements.
  Atom& atom = atomStore_.back();
  int32_t p = eat(name);
  while (s[p] != '/' && s[p] != '>') {
    int32_t e = nameEnd(p);
    std::string attrName = input_.substr(p, e - p);
    // Skips spaces, the "=" and more spaces. The first pass has already proved that these and the
    // closing quote are there.
    int32_t open = eat(eat(e) + 1);
    int32_t close = valueEnd(open + 1, s[open]);
    int32_t start = open + 1;
    // Text before a line break leaves the value and becomes a segment: t="a<br>b" yields "a", the
    // break, and an attribute t holding just "b". The attribute is pushed after this loop, so
    // those segments' counts leave it out.
    for (int32_t x = start; x < close;) {
      ++steps_;
      if (int32_t len = breakTagLength(x)) {
        if (x > start) addSegment(false, start, x, &atom, atom.attrs.size());
        addSegment(true, x, x + len, &atom, atom.attrs.size());
        x = start = x + len;
      } else {
        ++x;
      }
    }
    atom.attrs.push_back(Attr{std::move(attrName), input_.substr(start, close - start)});
    p = eat(close + 1);
  }
  contentBegin = s[p] == '/' ? -1 : p + 1;
  return &atom;
}

void KvMiniHtmlParser::emit() {
  struct Frame {
    int32_t q, start, stop;
    const Atom* atom;
  };
  const char* s = input_.c_str();
  // An explicit stack keeps deep nesting off the call stack. The bottom frame stops at the end of
  // the text, so a stray closing tag at top level is emitted as plain text.
  std::vector<Frame> stack{{0, 0, length_, nullptr}};
  while (!stack.empty()) {
    ++steps_;
    Frame& f = stack.back();
    const Atom* atom = f.atom;
    size_t attrCount = atom ? atom->attrs.size() : 0;
    int32_t q = f.q;
    if (q >= f.stop) {
      if (q > f.start) addSegment(false, f.start, q, atom, attrCount);
      stack.pop_back();
      continue;
    }
    if (int32_t len = breakTagLength(q)) {
      if (q > f.start) addSegment(false, f.start, q, atom, attrCount);
      addSegment(true, q, q + len, atom, attrCount);
      f.q = f.start = q + len;
      continue;
    }
    if (s[q] == '<' && elementEnd_[q] >= 0) {
      if (q > f.start) addSegment(false, f.start, q, atom, attrCount);
      // The frame moves past the whole element before the push below, because push_back may
      // reallocate the stack and leave f dangling. On return to this frame, scanning resumes after
      // the closing tag.
      f.q = f.start = elementEnd_[q];
      int32_t contentBegin;
      const Atom* element = openElement(q, atom, contentBegin);
      if (contentBegin < 0) {
        // An empty run still carries the element, so a reader of the segments can see a tag that
        // encloses no text.
        addSegment(false, 0, 0, element, element->attrs.size());
      } else {
        stack.push_back(Frame{contentBegin, contentBegin, contentStop_[contentBegin], element});
      }
      continue;
    }
    f.q = q + 1;
  }
}
