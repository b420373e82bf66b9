// Captures the engine log for the lifetime of the object, so tests can assert on exact lines.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace kvtest {

class LogCapture {
 public:
  struct Line {
    engine::LogPriority priority;
    std::string text;
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> lines() const;
  std::vector<std::string> texts() const;
  // True when some line contains the fragment.
  bool contains(const std::string& fragment) const;
  // True when some line equals the text exactly.
  bool has(const std::string& text) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  engine::LogSink previous_;
};

}  // namespace kvtest
