/*
 * Encodes text for URL queries and takes query texts apart. parseurl cuts the text at "&" and then
 * each piece at "=", both through myStrsplit, and does no percent-decoding, so its values come out
 * still encoded.
 */
#include "platform/android/UrlText.h"

std::string urlencode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Bytes above 127 can be negative as plain char, which would make the table index below
    // negative. As unsigned, "&" (0x26) becomes "%26".
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::vector<std::string> myStrsplit(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    if (!text.empty()) pieces.push_back(text);
    return pieces;
  }
  size_t start = 0;
  for (size_t found = text.find(separator); found != std::string::npos; found = text.find(separator, start)) {
    // Adjacent separators give nothing to add, so "a&&b" yields "a" and "b".
    if (found > start) pieces.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

std::map<std::string, std::string> parseurl(const std::string& text) {
  std::map<std::string, std::string> values;
  for (const std::string& piece : myStrsplit(text, "&")) {
    size_t equals = piece.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    std::vector<std::string> parts = myStrsplit(piece, "=");
    if (parts.size() >= 2) values[parts[0]] = parts[1];
  }
  return values;
}
