// Float parsing with a fallback, for tables whose numbers may be missing or malformed.
#pragma once

class StrConv {
 public:
  // The float at the start of the text ("%f" rules), or defaultValue when none is there.
  static float parseReal(const char* text, float defaultValue);
};
