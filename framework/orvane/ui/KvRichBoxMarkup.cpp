/*
 * Reads entries of the form "@key=value;key=value@" into runs, each either a text or an image.
 * parse walks the string once as a small state machine and hands each complete pair to saveValue,
 * where the first recognised key settles the run's kind. Text outside the marks is dropped, and so
 * is an entry whose closing mark never comes.
 */
#include "framework/orvane/ui/KvRichBoxMarkup.h"

#include <cctype>
#include <climits>

namespace KvRichBoxMarkup {

namespace {

constexpr char kEntryMark = '@';

// What the C library's atoi reads (white space, a sign, leading digits; 0 when none), clamped to
// the int range instead of overflowing.
int readSize(const std::string& value) {
  // std::isspace is undefined for negative values, so bytes above 127 go through unsigned char
  // first.
  size_t i = 0;
  while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  long long n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    n = n * 10 + (value[i] - '0');
    if (n > INT_MAX) {
      // One past INT_MAX marks "too large" and ends the loop long before long long could overflow.
      // "99999999999" becomes INT_MAX, and the same with a minus sign becomes INT_MIN.
      n = static_cast<long long>(INT_MAX) + 1;
      break;
    }
  }
  if (negative) return n > INT_MAX ? INT_MIN : static_cast<int>(-n);
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

}  // namespace

int convertFromHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

engine::Color3B stringToColor(const std::string& text) {
  // Exactly six characters are required, which also keeps byte(4) inside the string; any other
  // length gives white. "ff8000" gives 255, 128, 0. A character that is not a hex digit counts as
  // 0 rather than spoiling the whole colour.
  if (text.size() != 6) return {255, 255, 255};
  auto byte = [&text](size_t i) { return static_cast<unsigned char>(convertFromHex(text[i]) * 16 + convertFromHex(text[i + 1])); };
  return {byte(0), byte(2), byte(4)};
}

bool isTextFormatKey(const std::string& key) {
  return key == "text" || key == "font" || key == "size" || key == "color" || key == "data";
}

bool isImageFormatKey(const std::string& key) { return key == "image" || key == "autoscale"; }

bool saveValue(uFormatData& run, const std::string& key, const std::string& value) {
  // A run never holds both kinds: once it has an image, text keys fall through and are ignored,
  // and the reverse holds below. After "text=Hi", an "image" key changes nothing.
  if (isTextFormatKey(key) && !run.image) {
    if (!run.text) run.text.emplace();
    textFormat& t = *run.text;
    if (key == "text") t.text = value;
    if (key == "font") t.fontName = value;
    if (key == "size") t.fontSize = readSize(value);
    if (key == "color") t.color = stringToColor(value);
    if (key == "data") t.data = value;
    return true;
  }
  if (isImageFormatKey(key) && !run.text) {
    if (!run.image) run.image.emplace();
    if (key == "image") {
      run.image->imageName = value;
      return false;
    }
    return true;
  }
  return false;
}

std::vector<uFormatData> parse(const char* text) {
  std::vector<uFormatData> runs;
  if (!text) return runs;
  enum class State { Outside, Key, Value } state = State::Outside;
  std::string key, value;
  uFormatData run;
  auto pair = [&] {
    // A pair with an empty side is dropped, so "size=" leaves the size as it was. The buffers are
    // cleared either way, ready for the next pair.
    if (!key.empty() && !value.empty()) saveValue(run, key, value);
    key.clear();
    value.clear();
  };
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (state == State::Outside) {
      if (c == kEntryMark) {
        key.clear();
        value.clear();
        state = State::Key;
      }
      continue;
    }
    // ";" and the entry mark are tested in both states, so neither can be part of a key or value.
    if (c == ';') {
      pair();
      state = State::Key;
    } else if (c == kEntryMark) {
      pair();
      // An entry without a recognised pair, such as "@@", adds no run.
      if (run.text || run.image) runs.push_back(std::move(run));
      // The run may just have been moved from, so it is rebuilt before the next entry fills it.
      run = uFormatData{};
      state = State::Outside;
    } else if (state == State::Key && c == '=') {
      // Happens while reading a key; a later "=" is ordinary text, so "text=a=b" stores "a=b".
      state = State::Value;
    } else {
      (state == State::Key ? key : value) += c;
    }
  }
  return runs;
}

std::string StringReplace(const std::string& text, const std::string& from, const std::string& to) {
  // An empty pattern would match at every position without advancing, and the loop would not end.
  if (from.empty()) return text;
  std::string out;
  size_t at = 0;
  // The search resumes after the match in the source, so inserted text is not searched again:
  // replacing "a" with "aa" in "aa" gives "aaaa".
  for (size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size()) {
    out.append(text, at, found - at);
    out += to;
  }
  out.append(text, at, std::string::npos);
  return out;
}

}  // namespace KvRichBoxMarkup
