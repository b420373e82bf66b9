/*
 * Creates a uniquely named directory, resolves relative names below it and deletes the whole tree
 * on destruction. Failure to create it throws, so a constructed object has a directory.
 */
#include "tests/support/TempDir.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/platform/FileSystem.h"

namespace kvtest {
namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kvtest-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = name.data();
}

// FTW_DEPTH visits contents before their directory, since a directory must be empty to be removed.
TempDir::~TempDir() {
  // FTW_PHYS: links inside are removed, never followed.
  nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::file(const std::string& relative) const { return path_ + "/" + relative; }

std::string TempDir::write(const std::string& relative, const std::string& contents) const {
  std::string full = file(relative);
  // file() inserts a slash, so one is always found; "a/b.txt" creates folder "a" first.
  size_t slash = full.find_last_of('/');
  engine::createDirectories(full.substr(0, slash));
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << contents;
  // The stream closes on return, which flushes the contents before the caller can open the path.
  return full;
}

std::string TempDir::read(const std::string& relative) const { return readFile(file(relative)); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace kvtest
