/*
 * Turns XML property list text into a PlistValue tree in one forward pass by recursive descent.
 * The public parse() wraps a Parser around the caller's bytes; parseValue() looks at a tag's name
 * and either recurses through parseDict() and parseArray() or collects text and converts it. The
 * steps share one cursor, p_, so each relies on where the previous one stopped. Failures travel up
 * as false, while the first message and its byte offset are kept for the log line. escapeText() is
 * the counterpart for writers.
 */
#include "engine/platform/PlistReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace {

// Deep enough for any real plist, shallow enough that hostile nesting cannot exhaust the stack.
const int kMaxDepth = 256;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Narrows the range [b, e) from both ends; text of nothing but whitespace ends with b == e and
// gives an empty string.
std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Packs a code point into one to four bytes: the lead byte carries the length and the top bits,
// the others six bits each. U+20AC takes the three-byte branch, where 0xE0 | 2, 0x80 | 2 and 0x80
// | 0x2C give E2 82 AC. The range is not checked here, so the caller must exclude surrogates and
// values above 0x10FFFF first, as decodeEntity() does.
void appendUtf8(std::string* out, unsigned long cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Whitespace anywhere is ignored; padding is optional but nothing may follow it.
bool decodeBase64(const std::string& text, std::string* out) {
  unsigned long bits = 0;
  int count = 0;
  bool padding = false;
  for (char c : text) {
    if (isSpace(c)) continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    int d = base64Digit(c);
    if (d < 0 || padding) return false;
    // Four digits of six bits make 24 bits, which leave as three bytes, highest first: "TWFu"
    // gives 19, 22, 5, 46 and so "Man".
    bits = (bits << 6) | static_cast<unsigned long>(d);
    if (++count == 4) {
      out->push_back(static_cast<char>((bits >> 16) & 0xFF));
      out->push_back(static_cast<char>((bits >> 8) & 0xFF));
      out->push_back(static_cast<char>(bits & 0xFF));
      bits = 0;
      count = 0;
    }
  }
  // A lone leftover digit holds six bits, too few for a byte. Two hold 12 bits, of which the low 4
  // are dropped: "TQ==" gives 19 and 16, so 1232 >> 4 = 77, an 'M'. Three hold 18 bits, giving two
  // bytes and dropping the low 2.
  if (count == 1) return false;
  if (count == 2) out->push_back(static_cast<char>((bits >> 4) & 0xFF));
  if (count == 3) {
    out->push_back(static_cast<char>((bits >> 10) & 0xFF));
    out->push_back(static_cast<char>((bits >> 2) & 0xFF));
  }
  return true;
}

struct Tag {
  std::string name;
  bool closing = false;
  bool selfClosing = false;
};

// A cursor over bytes it does not own: the buffer must outlive the parsing but needs no
// terminating zero, since reads are bounded by end_.
class Parser {
 public:
  Parser(const char* data, size_t size) : begin_(data), p_(data), end_(data + size) {}

  // Takes the root value with or without a plist element around it. An empty plist element
  // succeeds and leaves out untouched, so parse() then returns a null value without logging.
  bool parseDocument(PlistValue* out) {
    skipMisc();
    if (p_ == end_) return fail("no content");
    Tag tag;
    if (!readTag(&tag)) return false;
    if (tag.closing) return fail("unexpected closing tag");
    if (tag.name == "plist") {
      if (!tag.selfClosing) {
        skipMisc();
        if (!readTag(&tag)) return false;
        if (!(tag.closing && tag.name == "plist")) {
          if (!parseValue(tag, out, 0)) return false;
          skipMisc();
          if (!readTag(&tag)) return false;
          if (!(tag.closing && tag.name == "plist")) return fail("expected </plist>");
        }
      }
    } else if (!parseValue(tag, out, 0)) {
      return false;
    }
    skipMisc();
    if (p_ != end_) return fail("content after the root element");
    // skipMisc() returns nothing, so an unterminated comment at the very end shows only in error_.
    return error_.empty();
  }

  const std::string& error() const { return error_; }
  size_t errorOffset() const { return errorOffset_; }

 private:
  // Keeps the first failure, the one nearest the cause, because callers further up may fail again
  // with a vaguer message. Returns false so that a caller can report and leave in one statement.
  bool fail(const char* what) {
    if (error_.empty()) {
      error_ = what;
      errorOffset_ = static_cast<size_t>(p_ - begin_);
    }
    return false;
  }

  bool startsWith(const char* s) const {
    size_t n = std::strlen(s);
    return static_cast<size_t>(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
  }

  // Moves past the terminator; false when it never comes.
  bool skipPast(const char* terminator) {
    size_t n = std::strlen(terminator);
    for (const char* q = p_; static_cast<size_t>(end_ - q) >= n; ++q) {
      if (std::memcmp(q, terminator, n) == 0) {
        p_ = q + n;
        return true;
      }
    }
    // Without this move skipMisc() would meet the same unterminated opener again and loop forever.
    p_ = end_;
    return false;
  }

  // Whitespace, comments, processing instructions and the document type.
  void skipMisc() {
    for (;;) {
      while (p_ < end_ && isSpace(*p_)) ++p_;
      if (startsWith("<!--")) {
        if (!skipPast("-->")) fail("unterminated comment");
      } else if (startsWith("<?")) {
        if (!skipPast("?>")) fail("unterminated processing instruction");
      } else if (startsWith("<!DOCTYPE")) {
        // Declarations inside the square brackets have their own '>', so only one outside them
        // ends the document type.
        int brackets = 0;
        for (; p_ < end_; ++p_) {
          if (*p_ == '[') ++brackets;
          if (*p_ == ']') --brackets;
          if (*p_ == '>' && brackets <= 0) break;
        }
        if (p_ == end_) {
          fail("unterminated document type");
          return;
        }
        ++p_;
      } else {
        return;
      }
    }
  }

  // Needs p_ on '<' and leaves it just after the closing '>'. It skips no whitespace before the
  // tag, so skipMisc() has to run first between elements. Whether the tag fits its place is for
  // the caller to check.
  bool readTag(Tag* tag) {
    *tag = Tag();
    if (p_ == end_ || *p_ != '<') return fail("expected an element");
    ++p_;
    if (p_ < end_ && *p_ == '/') {
      tag->closing = true;
      ++p_;
    }
    const char* nameStart = p_;
    while (p_ < end_ && !isSpace(*p_) && *p_ != '>' && *p_ != '/') ++p_;
    tag->name.assign(nameStart, p_);
    if (tag->name.empty()) return fail("element without a name");
    // Attributes are skipped, minding quotes so a '>' inside a value does not end the tag.
    char quote = 0;
    for (; p_ < end_; ++p_) {
      char c = *p_;
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        // Only a slash directly before the '>' counts; p_[-1] is in range because '<' and a name
        // come before it.
        tag->selfClosing = p_[-1] == '/';
        ++p_;
        if (tag->closing && tag->selfClosing) return fail("malformed closing tag");
        return true;
      }
    }
    return fail("unterminated tag");
  }

  // Starts with p_ on '&' and moves it past the ';'. On failure p_ stays, so the logged offset
  // points at the entity.
  bool decodeEntity(std::string* out) {
    // The 12 bytes include '&' and ';'. That covers "&#x10FFFF;", which takes 10, and a stray '&'
    // does not scan the rest of the input.
    const char* semicolon = static_cast<const char*>(std::memchr(p_, ';', std::min<size_t>(end_ - p_, 12)));
    if (!semicolon) return fail("unterminated entity");
    std::string name(p_ + 1, semicolon);
    if (name == "amp") {
      out->push_back('&');
    } else if (name == "lt") {
      out->push_back('<');
    } else if (name == "gt") {
      out->push_back('>');
    } else if (name == "quot") {
      out->push_back('"');
    } else if (name == "apos") {
      out->push_back('\'');
    } else if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string digits = name.substr(hex ? 2 : 1);
      // strtoul() would also accept a sign, leading spaces or a second "0x", so the digits are
      // checked beforehand.
      if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return fail("malformed character reference");
      unsigned long cp = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
      // A number too large for strtoul() comes back as ULONG_MAX and is caught by the upper limit.
      if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail("invalid character reference");
      appendUtf8(out, cp);
    } else {
      return fail("unknown entity");
    }
    p_ = semicolon + 1;
    return true;
  }

  // Character data up to the closing tag of name, with entities and CDATA sections decoded.
  bool readText(const std::string& name, std::string* text) {
    for (;;) {
      if (p_ == end_) return fail("unterminated text");
      if (*p_ == '&') {
        if (!decodeEntity(text)) return false;
      } else if (*p_ == '<') {
        if (startsWith("<![CDATA[")) {
          const char* start = p_ + 9;
          p_ = start;
          if (!skipPast("]]>")) return fail("unterminated CDATA section");
          // p_ is already past the terminator, so its three bytes are taken off; the content is
          // copied with entities left undecoded.
          text->append(start, p_ - 3);
        } else if (startsWith("<!--")) {
          if (!skipPast("-->")) return fail("unterminated comment");
        } else {
          Tag tag;
          if (!readTag(&tag)) return false;
          // The first real tag inside text must be the matching closing tag, which is consumed
          // here.
          if (!tag.closing || tag.name != name) return fail("unexpected element inside text");
          return true;
        }
      } else {
        text->push_back(*p_++);
      }
    }
  }

  bool readTextOf(const Tag& tag, std::string* text) { return tag.selfClosing || readText(tag.name, text); }

  // Runs after the opening tag was consumed and reads key and value pairs through the closing tag.
  // A repeated key overwrites the earlier value. On failure out may hold some entries, but parse()
  // discards them.
  bool parseDict(const Tag& open, PlistValue* out, int depth) {
    *out = PlistValue::makeDict();
    if (open.selfClosing) return true;
    PlistValue::Dict& dict = out->mutableDict();
    for (;;) {
      skipMisc();
      Tag tag;
      if (!readTag(&tag)) return false;
      if (tag.closing) return tag.name == "dict" ? true : fail("mismatched closing tag");
      if (tag.name != "key") return fail("expected <key> in dict");
      std::string key;
      if (!readTextOf(tag, &key)) return false;
      skipMisc();
      Tag valueTag;
      if (!readTag(&valueTag)) return false;
      if (valueTag.closing) return fail("key without a value");
      PlistValue value;
      if (!parseValue(valueTag, &value, depth + 1)) return false;
      dict[key] = std::move(value);
    }
  }

  bool parseArray(const Tag& open, PlistValue* out, int depth) {
    *out = PlistValue::makeArray();
    if (open.selfClosing) return true;
    PlistValue::Array& array = out->mutableArray();
    for (;;) {
      skipMisc();
      Tag tag;
      if (!readTag(&tag)) return false;
      if (tag.closing) return tag.name == "array" ? true : fail("mismatched closing tag");
      PlistValue value;
      if (!parseValue(tag, &value, depth + 1)) return false;
      array.push_back(std::move(value));
    }
  }

  // Reads the rest of an element whose opening tag was consumed, through its closing tag. The root
  // has depth 0 and each container adds 1, so a value inside 256 nested containers is accepted and
  // one inside 257 fails.
  bool parseValue(const Tag& tag, PlistValue* out, int depth) {
    if (tag.closing) return fail("unexpected closing tag");
    if (depth > kMaxDepth) return fail("nesting too deep");
    const std::string& name = tag.name;
    if (name == "dict") return parseDict(tag, out, depth);
    if (name == "array") return parseArray(tag, out, depth);
    std::string text;
    if (name == "true" || name == "false") {
      if (!readTextOf(tag, &text)) return false;
      if (!trim(text).empty()) return fail("text inside a boolean");
      *out = PlistValue::makeBoolean(name == "true");
      return true;
    }
    if (!readTextOf(tag, &text)) return false;
    if (name == "string") {
      *out = PlistValue::makeString(std::move(text));
    } else if (name == "integer") {
      std::string digits = trim(text);
      char* end = nullptr;
      // strtoll() sets errno on overflow but never resets it, so an old ERANGE would reject a
      // valid number.
      errno = 0;
      long long value = std::strtoll(digits.c_str(), &end, 10);
      // Empty text also leaves *end at zero, hence its own check; "12px" stops at 'p' and fails.
      if (digits.empty() || *end) return fail("malformed integer");
      if (errno == ERANGE) return fail("integer out of range");
      *out = PlistValue::makeInteger(value);
    } else if (name == "real") {
      std::string digits = trim(text);
      char* end = nullptr;
      double value = std::strtod(digits.c_str(), &end);
      if (digits.empty() || *end) return fail("malformed real");
      *out = PlistValue::makeReal(value);
    } else if (name == "date") {
      *out = PlistValue::makeDate(trim(text));
    } else if (name == "data") {
      std::string bytes;
      if (!decodeBase64(text, &bytes)) return fail("malformed base64 data");
      *out = PlistValue::makeData(std::move(bytes));
    } else {
      return fail("unknown element");
    }
    return true;
  }

  // begin_ stays put for error offsets, while p_ moves between it and end_.
  const char* begin_;
  const char* p_;
  const char* end_;
  std::string error_;
  size_t errorOffset_ = 0;
};

}  // namespace

// Null data counts as empty input and fails with "no content". The tree holds its own copies of
// the text, so the buffer may be freed after the call.
PlistValue PlistReader::parse(const char* data, size_t size, const std::string& source) {
  PlistValue result;
  Parser parser(data ? data : "", data ? size : 0);
  if (!parser.parseDocument(&result)) {
    log("PlistReader: %s is not a valid property list (%s at byte %zu)", source.c_str(), parser.error().c_str(),
        parser.errorOffset());
    // result may be partly filled by now, so a fresh null value is returned instead.
    return PlistValue();
  }
  return result;
}

PlistValue PlistReader::parse(const std::string& text, const std::string& source) {
  return parse(text.data(), text.size(), source);
}

PlistValue PlistReader::parseFile(const std::string& path) {
  FileUtils* files = FileUtils::getInstance();
  std::string full = files->fullPathForFilename(path);
  unsigned long size = 0;
  std::unique_ptr<unsigned char[]> data(files->getFileData(full.c_str(), "rb", &size));
  // Without file data the parser never runs, so its log line does not appear.
  if (!data) return PlistValue();
  return parse(reinterpret_cast<const char*>(data.get()), size, path);
}

// Output is never scanned again, so text that already looks like an entity survives: "&lt;"
// becomes "&amp;lt;" and decodes to "&lt;".
std::string PlistReader::escapeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace engine
