// Base64 with the standard alphabet and padding, no line breaks; results are binary-safe strings.
#pragma once

#include <cstddef>
#include <string>

class Base64Code {
 public:
  static const char base64_chars[];

  static std::string encode(const unsigned char* bytes, size_t length);
  // Never fails: decoding stops at the first "=", at any character outside the alphabet, or at
  // the end; a last group of 2 or 3 characters gives 1 or 2 bytes, a single one nothing.
  static std::string decode(const std::string& text);
};
