/*
 * Rewrites paths into one slash form and cuts them at the last slash. Both getters build on that
 * form, so "a\b//c" gives the name "c" and the directory "a/b".
 */
#include "framework/orvane/utils/Path.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string Path::ToStandardPath(const std::string& path) {
  std::string result;
  result.reserve(path.size());
  bool previousWasSeparator = false;
  for (char c : path) {
    if (!isSeparator(c)) {
      result += c;
      previousWasSeparator = false;
    } else if (!previousWasSeparator) {
      result += '/';
      previousWasSeparator = true;
    }
  }
  size_t last = result.find_last_not_of('/');
  // A path of separators alone, such as "//", becomes empty.
  result.erase(last == std::string::npos ? 0 : last + 1);
  return result;
}

std::string Path::GetFileName(const std::string& path) {
  // Tested on the raw path, because the standard form drops the trailing separator and "a/b/"
  // would then yield "b".
  if (path.empty() || isSeparator(path.back())) return std::string();
  std::string standard = ToStandardPath(path);
  size_t slash = standard.rfind('/');
  return slash == std::string::npos ? standard : standard.substr(slash + 1);
}

std::string Path::GetDirectoryName(const std::string& path) {
  std::string standard = ToStandardPath(path);
  size_t slash = standard.rfind('/');
  return slash == std::string::npos ? std::string() : standard.substr(0, slash);
}
