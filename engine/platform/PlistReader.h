// Reads XML property lists (settings, sprite sheets, SDK configuration) into a PlistValue tree
// with a small parser of its own. Files are read through FileUtils, so package members answer.
// Malformed input gives a null value and one log line.
#pragma once

#include <cstddef>
#include <string>

#include "engine/platform/PlistValue.h"

namespace engine {

class PlistReader {
 public:
  // source names the input in the log line.
  static PlistValue parse(const char* data, size_t size, const std::string& source = "buffer");
  static PlistValue parse(const std::string& text, const std::string& source = "buffer");
  static PlistValue parseFile(const std::string& path);
  // Text as a writer puts it inside <key> or <string>, so that parse gives it back unchanged.
  static std::string escapeText(const std::string& text);
};

}  // namespace engine
