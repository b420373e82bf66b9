/*
 * Formats and parses text independently of the host's locale, using one shared C locale or plain
 * ASCII comparisons. The parsers return false and leave the output untouched when the text is null
 * or does not start with a usable value; trailing text after a number is ignored.
 */
#include "framework/orvane/utils/KvStringUtil.h"

#include <locale.h>
#include <stdlib.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/orvane/utils/ThirdTool.h"

namespace {

locale_t cLocale() {
  // Created on first use and kept for the life of the process.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// printf's decimal point follows the thread's locale; a host may have set one with a comma.
std::string formatV(const char* format, va_list args) {
  locale_t previous = uselocale(cLocale());
  // The first vsnprintf consumes args, so a second pass needs its own copy.
  va_list copy;
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, format, args);
  std::string result;
  // n leaves out the ending zero: 255 characters still fit, 256 take the second pass. A formatting
  // error gives an empty string.
  if (n > 0 && static_cast<size_t>(n) < sizeof small) {
    result.assign(small, static_cast<size_t>(n));
  } else if (n > 0) {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, copy);
    result.assign(big.data(), static_cast<size_t>(n));
  }
  va_end(copy);
  uselocale(previous);
  return result;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string KvStringUtil::formatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = formatV(format, args);
  va_end(args);
  return result;
}

std::string KvStringUtil::formatStringUtf8(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = formatV(format, args);
  va_end(args);
  return ThirdTool::IConvConvert_GBKToUTF8(result);
}

bool KvStringUtil::isEqual(const char* a, const char* b) {
  return a && b && std::strcmp(a, b) == 0;
}

bool KvStringUtil::toInt(const char* text, int& out) {
  if (!text) return false;
  const char* p = text;
  while (isSpace(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  // Once the magnitude is past the int range, further digits only have to be consumed.
  const long long saturated = 1LL << 40;
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Stopping near 2^40 keeps value far from overflow however many digits follow. "3000000000" is
    // then clamped to 2147483647.
    if (value < saturated) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  out = static_cast<int>(value);
  return true;
}

bool KvStringUtil::toFloat(const char* text, float& out) {
  if (!text) return false;
  char* end = nullptr;
  float value = strtof_l(text, &end, cLocale());
  if (end == text) return false;
  out = value;
  return true;
}

bool KvStringUtil::toBool(const char* text, bool& out) {
  int number = 0;
  // Numbers come first, so "2" is true and "0" false. A word must match entirely, in either case:
  // " true" with a leading space fails.
  if (toInt(text, number)) {
    out = number != 0;
    return true;
  }
  if (!text) return false;
  std::string word(text);
  toLowerCase(word);
  if (word == "true") {
    out = true;
    return true;
  }
  if (word == "false") {
    out = false;
    return true;
  }
  return false;
}

void KvStringUtil::toLowerCase(std::string& text) {
  for (char& c : text) {
    // Only ASCII letters change, so multi-byte UTF-8 characters stay intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}
