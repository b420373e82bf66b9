/*
 * Formats printf-style messages into single lines and hands them to the current sink, or to
 * standard error when none is set. Both log functions meet in emit, and failed checks take the
 * same route after checkFailed has shortened their path. One mutex guards replacing the sink as
 * well as calling it.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// A local static is built on first use, so logging also works from constructors of static objects
// elsewhere.
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& currentSink() {
  static LogSink sink;
  return sink;
}

void emit(LogPriority priority, const char* format, va_list args) {
  va_list copy;
  // The first vsnprintf uses up args, so the second pass for long lines needs its own copy.
  va_copy(copy, args);
  char small[512];
  // n is the full length without the ending zero: 511 characters fit in small, 512 need the larger
  // buffer.
  int n = std::vsnprintf(small, sizeof small, format, args);
  std::string line;
  if (n < 0) {
    line = format;
  } else if (static_cast<size_t>(n) < sizeof small) {
    line.assign(small, static_cast<size_t>(n));
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, copy);
    line.assign(big.data(), static_cast<size_t>(n));
  }
  va_end(copy);

  // Held while the sink runs and not recursive, so a sink must not log or call setLogSink itself.
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (currentSink()) {
    currentSink()(priority, line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

}  // namespace

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(LogPriority::Debug, format, args);
  va_end(args);
}

void logWithPriority(LogPriority priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(priority, format, args);
  va_end(args);
}

LogSink setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  LogSink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

void checkFailed(const char* path, const char* function, int line) {
  std::string p = path ? path : "";
  const char* root = KV_SOURCE_ROOT;
  if (p.compare(0, std::strlen(root), root) == 0) p.erase(0, std::strlen(root));
  size_t slash = p.rfind('/');
  size_t dot = p.rfind('.');
  // Only a dot after the last slash starts an extension: "base/Log.cpp" becomes "base/Log", while
  // a dot in a folder name stays.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
  logWithPriority(LogPriority::Error, "%s function:%s line:%d", p.c_str(), function, line);
}

}  // namespace engine
