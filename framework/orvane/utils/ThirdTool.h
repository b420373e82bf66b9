// Character-set conversion between GBK and UTF-8 through the C library's iconv.
// Server and table texts arrive in GBK; the engine draws UTF-8.
#pragma once

#include <cstddef>
#include <string>

class ThirdTool {
 public:
  // Converts length bytes of input into output (zero-filled over its whole size first).
  // True only when the whole input was converted and fitted.
  static bool IConvConvert(const char* from, const char* to, const char* input, size_t length,
                           char* output, size_t size);

  // The text up to its first zero byte; empty on failure or when the result exceeds 255 bytes.
  static std::string IConvConvert_GBKToUTF8(const std::string& text);
  // The text up to its first zero byte; empty on failure.
  static std::string IConvConvert_UTF8ToGBK(const std::string& text);
};
