/*
 * Answers file requests from loose directories first and hands what they do not hold to another
 * loader. The constructor turns the directories into absolute paths with a closing slash, and the
 * lookups build on that form. Length, content and existence queries all go through resolve, so
 * they agree on which directory wins. An empty result from resolve counts as a miss, whether the
 * name is unknown or refused, and sends the query to the loader below, if there is one.
 */
#include "host/SourceLayer.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileSystem.h"

namespace {

std::string resolved(const std::string& directory) {
  char buffer[PATH_MAX];
  // realpath makes the path absolute and follows links. It fails for a path that does not exist,
  // which the constructor logs before skipping the directory.
  if (!realpath(directory.c_str(), buffer)) return "";
  std::string out = buffer;
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

bool isRegular(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Package names come as "loginScript/a.lua", sometimes with a leading "/" or "./".
std::string packageName(std::string name) {
  while (!name.empty() && name[0] == '/') name.erase(0, 1);
  while (name.compare(0, 2, "./") == 0) name.erase(0, 2);
  return name;
}

}  // namespace

SourceLayer::SourceLayer(std::vector<std::string> directories, engine::FileLoader* below) : below_(below) {
  for (const auto& d : directories) {
    std::string r = resolved(d);
    if (r.empty()) {
      engine::log("kvclient: source directory %s does not exist", d.c_str());
      continue;
    }
    directories_.push_back(r);
  }
}

std::string SourceLayer::resolve(const std::string& rawName) const {
  const std::string name = packageName(rawName);
  if (name.empty()) return "";
  for (const auto& dir : directories_) {
    const std::string file = dir + name;
    if (!isRegular(file)) continue;
    // A refusal ends the search, so later directories are not tried for this name.
    if (!engine::isPathInside(dir, file)) {
      engine::log("kvclient: %s leads out of the source directory %s; refused", name.c_str(), dir.c_str());
      return "";
    }
    return file;
  }
  return "";
}

std::string SourceLayer::nameOf(const std::string& file) const {
  for (const auto& dir : directories_) {
    // The closing slash keeps siblings apart: with directory "/g/src/", "/g/src2/a.lua" does not
    // match, while "/g/src/ui/a.lua" gives "ui/a.lua".
    if (file.compare(0, dir.size(), dir) == 0 && file.size() > dir.size()) return file.substr(dir.size());
  }
  return "";
}

int SourceLayer::getFileLength(const char* name) {
  std::string file = name ? resolve(name) : "";
  if (file.empty()) return below_ ? below_->getFileLength(name) : 0;
  struct stat st;
  // A size beyond INT_MAX does not fit the return type and gives 0, as a failed stat does.
  return stat(file.c_str(), &st) == 0 && st.st_size <= INT_MAX ? static_cast<int>(st.st_size) : 0;
}

unsigned char* SourceLayer::getFileData(const char* name, long* size) {
  if (size) *size = 0;
  std::string file = name ? resolve(name) : "";
  if (file.empty()) return below_ ? below_->getFileData(name, size) : nullptr;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return nullptr;
  std::string bytes;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    engine::log("kvclient: cannot read %s", file.c_str());
    return nullptr;
  }
  // Like the packages: the content and one zero byte the length does not count.
  auto* data = new unsigned char[bytes.size() + 1];
  std::memcpy(data, bytes.data(), bytes.size());
  data[bytes.size()] = 0;
  if (size) *size = static_cast<long>(bytes.size());
  // The caller owns the array and releases it with delete[].
  return data;
}

bool SourceLayer::isFileExist(const std::string& name) {
  if (!resolve(name).empty()) return true;
  return below_ && below_->isFileExist(name);
}
