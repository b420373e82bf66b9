// Small text helpers used all over the native code: formatting, number and boolean parsing,
// lower-casing. Independent of the process locale and safe from any thread; leans on ThirdTool.
#pragma once

#include <string>

class KvStringUtil {
 public:
  static std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // Formats, then converts the result from GBK to UTF-8 (empty when that fails).
  static std::string formatStringUtf8(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // True only when both texts exist and are byte-for-byte equal.
  static bool isEqual(const char* a, const char* b);

  // Leading white space is skipped and trailing text ignored; false (out untouched) when no number
  // starts the text. Integers beyond the int range clamp to its nearest end.
  static bool toInt(const char* text, int& out);
  static bool toFloat(const char* text, float& out);
  // An integer reads as its non-zero-ness; otherwise "true"/"false" in any letter case.
  static bool toBool(const char* text, bool& out);

  // ASCII letters only; other bytes, including those of multi-byte characters, stay as they are.
  static void toLowerCase(std::string& text);
};
