// Pure operations on file paths held as 8-bit strings; '/' and '\' both separate components.
#pragma once

#include <string>

class Path {
 public:
  // Every run of separators becomes one '/', and trailing ones are dropped.
  static std::string ToStandardPath(const std::string& path);
  // The last component; empty when the path ends with a separator.
  static std::string GetFileName(const std::string& path);
  // Everything before the last separator of the standard form; empty when it has none.
  static std::string GetDirectoryName(const std::string& path);
};
