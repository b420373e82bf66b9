/*
 * Turns inotify events for directory trees into batches of changed paths. The constructor walks
 * the roots and sets a watch per directory; after that poll drains the kernel's queue into a
 * pending set and gives the set out once no event has come for the settle time. An event carries a
 * bare file name, so the map from watch descriptor to directory is what makes it a full path
 * again. Without an inotify descriptor poll returns nothing.
 */
#include "host/SourceWatcher.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/Log.h"

namespace {

constexpr uint32_t kMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

bool isDirectory(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link to a directory is not walked and cannot lead the walk
  // round in a circle.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

SourceWatcher::SourceWatcher(const std::vector<std::string>& directories, std::chrono::milliseconds settle)
    : settle_(settle) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    engine::log("kvclient: cannot watch the sources: %s", std::strerror(errno));
    return;
  }
  for (std::string d : directories) {
    if (d.empty() || d.back() != '/') d += '/';
    roots_.push_back(d);
    watchTree(d, false);
  }
}

SourceWatcher::~SourceWatcher() {
  if (fd_ >= 0) close(fd_);
}

// Every directory below gets its own watch; a directory that appears later (a checkout making a
// folder) is watched when it appears, and the files already in it count as changed.
void SourceWatcher::watchTree(const std::string& directory, bool reportFiles) {
  std::vector<std::string> todo{directory};
  while (!todo.empty()) {
    std::string dir = todo.back();
    todo.pop_back();
    // The watch is set before the listing, so a file created in between is not missed; if both see
    // it, the set keeps one entry.
    int wd = inotify_add_watch(fd_, dir.c_str(), kMask | IN_ONLYDIR);
    if (wd < 0) {
      engine::log("kvclient: cannot watch %s: %s", dir.c_str(), std::strerror(errno));
      continue;
    }
    directories_[wd] = dir;
    DIR* d = opendir(dir.c_str());
    if (!d) continue;
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string path = dir + e->d_name;
      if (isDirectory(path)) {
        todo.push_back(path + "/");
      } else if (reportFiles) {
        pending_.insert(path);
      }
    }
    closedir(d);
  }
}

void SourceWatcher::drain(Clock::time_point now) {
  alignas(inotify_event) char buffer[16384];
  while (true) {
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (char* p = buffer; p < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(p);
      // Advanced before the checks below, since they leave with continue; len is the padded length
      // of the name behind the struct.
      p += sizeof(inotify_event) + event->len;
      lastEvent_ = now;
      if (event->mask & IN_Q_OVERFLOW) {
        // Too many changes for the queue: take every file as changed.
        engine::log("kvclient: too many source changes at once; reloading everything");
        for (const auto& root : roots_) watchTree(root, true);
        continue;
      }
      if (event->mask & IN_IGNORED) {  // the directory went
        directories_.erase(event->wd);
        continue;
      }
      auto dir = directories_.find(event->wd);
      // A length of 0 means the event concerns the watched directory itself, not an entry in it.
      if (dir == directories_.end() || event->len == 0) continue;
      std::string path = dir->second + event->name;
      if (event->mask & IN_ISDIR) {
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) watchTree(path + "/", true);
        continue;
      }
      if (event->name[0] == '.') continue;  // editors' swap and lock files
      pending_.insert(path);
    }
  }
}

std::vector<std::string> SourceWatcher::poll(Clock::time_point now) {
  if (fd_ < 0) return {};
  drain(now);
  // With a settle time of 100 ms, changes seen by polls at 0 ms and 60 ms come out together from
  // the first poll at 160 ms or later.
  if (pending_.empty() || now - lastEvent_ < settle_) return {};
  std::vector<std::string> batch(pending_.begin(), pending_.end());
  pending_.clear();
  return batch;
}
