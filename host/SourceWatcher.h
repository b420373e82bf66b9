// Watches the source directories for changed files (inotify; Linux only). Events gather until the
// directories have been quiet for the settle time, then come out together, so an editor's
// save-rename-delete dance or a checkout of hundreds of files makes one batch.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

class SourceWatcher {
 public:
  using Clock = std::chrono::steady_clock;

  SourceWatcher(const std::vector<std::string>& directories, std::chrono::milliseconds settle);
  ~SourceWatcher();
  SourceWatcher(const SourceWatcher&) = delete;
  SourceWatcher& operator=(const SourceWatcher&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Reads what the kernel queued; when a batch has settled, returns its files (absolute paths,
  // sorted, each once), else nothing. Never blocks.
  std::vector<std::string> poll(Clock::time_point now = Clock::now());

 private:
  void watchTree(const std::string& directory, bool reportFiles);
  void drain(Clock::time_point now);

  int fd_ = -1;
  std::chrono::milliseconds settle_;
  std::vector<std::string> roots_;
  std::map<int, std::string> directories_;  // watch descriptor -> directory, ending in "/"
  std::set<std::string> pending_;
  Clock::time_point lastEvent_;
};
