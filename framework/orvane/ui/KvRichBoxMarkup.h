// The rich box's key-value mark-up: "@key=value;key=value@" entries, each one run. Text keys are
// "text", "font", "size", "color" and "data"; image keys "image" and "autoscale". Bytes outside
// entries are ignored, nothing is trimmed, an entry not closed by "@" is dropped. Mark-up comes
// from the server: one pass, linear in the input, no limit on lengths.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "framework/orvane/ui/uFormatData.h"

namespace KvRichBoxMarkup {

std::vector<uFormatData> parse(const char* text);

// Stores one pair in the run; the first key that creates a record makes it a text or image run,
// and keys of the other kind are then ignored. True when a text key or "autoscale" was stored.
bool saveValue(uFormatData& run, const std::string& key, const std::string& value);
bool isTextFormatKey(const std::string& key);
bool isImageFormatKey(const std::string& key);
// Six characters as RRGGBB (other characters count 0); any other length is white.
engine::Color3B stringToColor(const std::string& text);
// The value of one hexadecimal digit, 0 for anything else.
int convertFromHex(char c);
// Every occurrence of from replaced, scanning on after each replacement; an empty from changes nothing.
std::string StringReplace(const std::string& text, const std::string& from, const std::string& to);

}  // namespace KvRichBoxMarkup
