/*
 * Judges paths and changes the disk through plain POSIX calls, keeping no state between calls. The
 * containment check reduces both paths to absolute, link-free text before it compares them. The
 * file write is a fixed sequence in which the first failing step skips the rest and leads to the
 * cleanup.
 */
#include "engine/platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Empty pieces are skipped, so "//a/b/" gives "a" and "b", and "/" gives nothing. "." and ".." are
// kept for the caller to interpret.
std::vector<std::string> splitComponents(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Uses only the first count parts; a count of zero stands for the root, "/".
std::string joinComponents(const std::vector<std::string>& parts, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += "/" + parts[i];
  return out.empty() ? "/" : out;
}

std::string makeAbsolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return "";
  return std::string(cwd) + "/" + path;
}

// The deepest existing prefix goes through realpath (so links and ".." mean what the kernel makes
// of them); the part that does not exist yet is applied lexically.
bool resolvePath(const std::string& absolute, std::string* out) {
  std::vector<std::string> parts = splitComponents(absolute);
  size_t existing = parts.size();
  std::string resolved;
  // Drops one trailing part per round until realpath accepts the rest. For "/data/new/../x" with
  // only "/data" present, existing falls from 4 to 1.
  for (;; --existing) {
    char buffer[PATH_MAX];
    if (realpath(joinComponents(parts, existing).c_str(), buffer)) {
      resolved = buffer;
      break;
    }
    if (existing == 0) return false;
  }
  if (existing < parts.size()) {
    // realpath failed for this entry; if lstat still sees it, it is a dangling link.
    struct stat st;
    if (lstat(joinComponents(parts, existing + 1).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
  }
  // In that example the stack starts with "data", takes "new", loses it to ".." and takes "x",
  // giving "/data/x".
  std::vector<std::string> stack = splitComponents(resolved);
  for (size_t i = existing; i < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      // At the root ".." has no effect, as in the kernel's own lookup.
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    stack.push_back(parts[i]);
  }
  *out = joinComponents(stack, stack.size());
  return true;
}

std::string parentDirectory(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool isPathInside(const std::string& base, const std::string& path) {
  if (base.empty() || path.empty()) return false;
  std::string absoluteBase = makeAbsolute(base);
  // A relative path is joined to the base here, because makeAbsolute would join it to the current
  // directory.
  std::string candidate = path[0] == '/' ? path : absoluteBase + "/" + path;
  std::string resolvedBase, resolvedPath;
  if (!resolvePath(absoluteBase, &resolvedBase) || !resolvePath(candidate, &resolvedPath)) return false;
  // The prefix test below would look for "//" with this base and never match.
  if (resolvedBase == "/") return true;
  // The slash is part of the comparison: with base "/data/app", the path "/data/apple" begins with
  // the same text but is not inside.
  return resolvedPath == resolvedBase ||
         resolvedPath.compare(0, resolvedBase.size() + 1, resolvedBase + "/") == 0;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size) {
  if (path.empty() || path.back() == '/') {
    log("writeFileAtomically: not a file path: \"%s\"", path.c_str());
    return false;
  }
  std::string directory = parentDirectory(path);
  // A rename is atomic only within one file system, so the temporary file is made beside the
  // target. mkstemp writes the chosen name over the X's, hence the modifiable, zero-terminated
  // copy.
  std::string temporary = path + ".tmp.XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    log("writeFileAtomically: cannot create a temporary file beside %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  size_t written = 0;
  const char* failure = nullptr;
  // One write may take fewer bytes than asked, so each round continues after those already
  // written. EINTR means a signal arrived before any byte was taken, and the call is repeated.
  while (written < size) {
    ssize_t n = write(fd, bytes + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = "write";
      break;
    }
    written += static_cast<size_t>(n);
  }
  // mkstemp creates the file with mode 0600, which would otherwise stay on the final file and keep
  // other users from reading it.
  if (!failure && fchmod(fd, 0644) != 0) failure = "chmod";
  // Must come before the rename: otherwise a crash could leave the final name on a file whose
  // content never reached the disk.
  if (!failure && fsync(fd) != 0) failure = "fsync";
  // close and unlink may overwrite errno, so the value belonging to the reported failure is kept
  // for the log.
  int savedErrno = errno;
  if (close(fd) != 0 && !failure) {
    failure = "close";
    savedErrno = errno;
  }
  if (!failure && rename(name.data(), path.c_str()) != 0) {
    failure = "rename";
    savedErrno = errno;
  }
  if (failure) {
    unlink(name.data());
    log("writeFileAtomically: %s failed for %s: %s", failure, path.c_str(), std::strerror(savedErrno));
    return false;
  }
  // The rename itself is only durable once the directory entry is synced.
  int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  // The new file is already in place, so a directory that cannot be opened does not make the call
  // fail.
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
  return writeFileAtomically(path, bytes.data(), bytes.size());
}

bool createDirectories(const std::string& path) {
  if (path.empty()) return false;
  // Starting from "" keeps a relative path relative: "a/b" creates "a" and then "a/b".
  std::string current = path[0] == '/' ? "/" : "";
  for (const std::string& part : splitComponents(path)) {
    current += part;
    // EEXIST is normal for levels that are already there. It is also the answer when a plain file
    // has the name, which the stat after the loop detects for the last part.
    if (mkdir(current.c_str(), 0755) != 0 && errno != EEXIST) {
      log("createDirectories: cannot create %s: %s", current.c_str(), std::strerror(errno));
      return false;
    }
    current += "/";
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    log("createDirectories: %s is not a directory", path.c_str());
    return false;
  }
  return true;
}

}  // namespace engine
