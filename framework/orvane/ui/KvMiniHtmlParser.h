// Turns a short piece of mark-up (elements with quoted attributes, nesting, self-closing elements,
// "<br>" and "<br/>") into a flat list of text segments, each with the elements that enclose it.
// It gives tags no meaning: the rich label reads names and attributes from the segments.
//
// Mark-up comes from the server and from players, so the parser is linear in time and memory on
// any input: the first pass decides, once per byte offset, whether an element starting there
// parses and where each scan stops; the second pass emits segments only for what finally parses.
// A failed element leaves no segments behind: its bytes are plain text. Segments share one tree
// of elements (each knows its parent) instead of copying the stack, so deep nesting stays cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class KvMiniHtmlParser {
 public:
  struct Attr {
    std::string name;
    std::string value;
  };
  // One element; its enclosing element is parent (nullptr at the top).
  struct Atom {
    std::string name;
    std::vector<Attr> attrs;  // in source order
    const Atom* parent = nullptr;
  };
  struct Data {
    bool isBreak = false;
    // The raw bytes of the run; the tag itself for a break; empty for a self-closing element.
    std::string text;
    // Innermost enclosing element, nullptr for top-level text.
    const Atom* innermost = nullptr;
    // Attributes of the innermost element known when the segment was made: all of them, except
    // for a segment made by a line break inside one of that element's attribute values.
    size_t innermostAttrCount = 0;

    // Enclosing elements, outermost first.
    std::vector<const Atom*> atoms() const;
    // The value of attribute name on atom (one of this segment's elements), or nullptr.
    const std::string* attribute(const Atom* atom, const char* name) const;
  };

  // Parses a zero-terminated text (null: nothing) and returns the segments in document order;
  // valid until the next Parse or the parser's destruction.
  const std::vector<Data>& Parse(const char* text);
  const std::vector<Data>& Parse(const char* text, size_t length);

  // Units of work done by the last Parse: a measure of its cost independent of the machine.
  size_t steps() const { return steps_; }

  // True only for the tab and the space (a line feed is not a space here).
  static bool IsSpace(char c) { return c == ' ' || c == '\t'; }

 private:
  struct Header;  // what the second pass reads of one element's opening tag

  void analyse();
  int32_t elementEnd(int32_t at);
  int32_t attributeListEnd(int32_t at);
  int32_t closingTagEnd(int32_t at);
  int32_t valueEnd(int32_t from, char quote) const;
  void emit();
  const Atom* openElement(int32_t at, const Atom* parent, int32_t& contentBegin);
  void addSegment(bool isBreak, int32_t from, int32_t to, const Atom* atom, size_t attrCount);
  int32_t breakTagLength(int32_t at) const;
  bool isStop(int32_t at) const;
  int32_t eat(int32_t at) const;
  int32_t nameEnd(int32_t at) const;

  std::string input_;
  int32_t length_ = 0;
  // First pass, one entry per byte offset (kUnknown until decided).
  std::vector<int32_t> elementEnd_;       // end of the element starting here, or kFail
  std::vector<int32_t> contentStop_;      // where a content scan starting here stops
  std::vector<int32_t> attrListEnd_;      // "/" or ">" that ends an attribute list begun here
  std::vector<int32_t> closeEnd_;         // end of the closing tag "</name>" starting here
  std::vector<int32_t> nextQuote_[2];     // next unescaped "'" / '"' at or after here
  std::vector<int32_t> chain_;            // scratch for attribute-list chains
  std::deque<Atom> atomStore_;
  std::vector<Data> dataList_;
  size_t steps_ = 0;
};
