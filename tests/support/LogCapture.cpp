/*
 * Replaces the engine's log sink with one that stores each line under a mutex, and puts the old
 * sink back on destruction. The queries work on a copy taken by lines(), so they don't hold the
 * lock while searching.
 */
#include "tests/support/LogCapture.h"

namespace kvtest {

LogCapture::LogCapture() {
  previous_ = engine::setLogSink([this](engine::LogPriority p, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({p, text});
  });
}

// Nested captures must end in reverse order, or a sink pointing at a destroyed object is
// reinstated.
LogCapture::~LogCapture() { engine::setLogSink(std::move(previous_)); }

std::vector<LogCapture::Line> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::texts() const {
  std::vector<std::string> out;
  for (const Line& l : lines()) out.push_back(l.text);
  return out;
}

bool LogCapture::contains(const std::string& fragment) const {
  for (const Line& l : lines())
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

bool LogCapture::has(const std::string& text) const {
  for (const Line& l : lines())
    if (l.text == text) return true;
  return false;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

}  // namespace kvtest
