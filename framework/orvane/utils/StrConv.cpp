/*
 * Parses floats through KvStringUtil, which leaves the preset default untouched on failure.
 */
#include "framework/orvane/utils/StrConv.h"

#include "framework/orvane/utils/KvStringUtil.h"

float StrConv::parseReal(const char* text, float defaultValue) {
  float value = defaultValue;
  KvStringUtil::toFloat(text, value);
  return value;
}
