/*
 * Looks names up in the registered loader, then in the bundle directory, then on disk, with the
 * tags "zpk/" and "assets/" removed or added so that each place gets the form it expects. The
 * settings are copied out under mutex_, which is released before the loader or the disk is asked.
 * That order matters because the lookups call the locking getters again and the mutex is not
 * recursive.
 */
#include "engine/platform/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Each length below must equal its tag's length without the terminating zero, since the tags are
// compared and cut off by these counts.
const char kPackageTag[] = "zpk/";
const size_t kPackageTagLength = 4;
const char kResourceRoot[] = "assets/";
const size_t kResourceRootLength = 7;

// As a function-local static, the mutex is constructed on first use, so it is ready even for a
// call made during static initialization.
std::mutex& instanceMutex() {
  static std::mutex m;
  return m;
}
FileUtils* gInstance = nullptr;

// A string shorter than the prefix compares unequal, so no length check is needed.
bool startsWith(const std::string& s, const char* prefix, size_t length) {
  return s.compare(0, length, prefix) == 0;
}

// An empty path stays empty: turned into "/", a cleared bundle path would name the file system's
// root instead of meaning no bundle.
std::string withTrailingSlash(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + "/";
}

std::string stripPackageTag(const std::string& path) {
  return startsWith(path, kPackageTag, kPackageTagLength) ? path.substr(kPackageTagLength) : path;
}

// stat follows links, so a link to a regular file counts; directories do not.
bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads until the end instead of asking for the size first. An empty file yields a one-byte block
// holding the zero, so null means failure alone. On failure size is left untouched.
unsigned char* readWholeFile(const std::string& path, const char* mode, unsigned long* size) {
  FILE* file = std::fopen(path.c_str(), mode);
  if (!file) return nullptr;
  std::string bytes;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart, and
  // a partial read must not pass for the whole file.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return nullptr;
  unsigned char* block = new unsigned char[bytes.size() + 1];
  std::memcpy(block, bytes.data(), bytes.size());
  block[bytes.size()] = 0;
  if (size) *size = bytes.size();
  return block;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
  std::lock_guard<std::mutex> lock(instanceMutex());
  if (!gInstance) gInstance = new FileUtils();
  return gInstance;
}

// Pointers obtained from getInstance earlier are invalid after this.
void FileUtils::destroyInstance() {
  std::lock_guard<std::mutex> lock(instanceMutex());
  delete gInstance;
  gInstance = nullptr;
}

// If the current directory cannot be read, the writable path becomes "./".
FileUtils::FileUtils() : searchPaths_{kResourceRoot} {
  char cwd[PATH_MAX];
  writablePath_ = withTrailingSlash(getcwd(cwd, sizeof cwd) ? cwd : ".");
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> stored;
  for (const std::string& p : paths) stored.push_back(withTrailingSlash(p));
  std::lock_guard<std::mutex> lock(mutex_);
  searchPaths_ = stored;
}

void FileUtils::addSearchPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  searchPaths_.push_back(withTrailingSlash(path));
}

std::vector<std::string> FileUtils::getSearchPaths() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return searchPaths_;
}

// Works on a copy of the search paths, because isFileExist locks mutex_ itself. With "assets/" and
// "/data/" as search paths, "a.png" is tried as "assets/a.png" and then "/data/a.png".
std::string FileUtils::fullPathForFilename(const std::string& filename) const {
  if (filename.empty() || isAbsolutePath(filename)) return filename;
  for (const std::string& searchPath : getSearchPaths()) {
    std::string candidate = searchPath + filename;
    if (isFileExist(candidate)) return candidate;
  }
  return filename;
}

std::string FileUtils::getWritablePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writablePath_;
}

void FileUtils::setWritablePath(const std::string& path) {
  // An empty path is ignored, so the stored one keeps its trailing slash.
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  writablePath_ = withTrailingSlash(path);
}

std::string FileUtils::getBundlePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bundlePath_;
}

void FileUtils::setBundlePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  bundlePath_ = withTrailingSlash(path);
}

bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

// Either way the whole list is replaced: search paths added earlier are lost and have to be added
// again after this call.
void FileUtils::setFileLoader(FileLoader* loader) {
  std::lock_guard<std::mutex> lock(mutex_);
  loader_ = loader;
  if (loader) {
    searchPaths_.assign(1, kPackageTag);
    log("setFileLoader: search paths reset to \"%s\"", kPackageTag);
  } else {
    searchPaths_.assign(1, kResourceRoot);
  }
}

FileLoader* FileUtils::getFileLoader() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loader_;
}

// With the bundle path "/app/res/", both "assets/ui/a.png" and "ui/a.png" become
// "/app/res/ui/a.png". Whether the file exists is left to the caller.
std::string FileUtils::bundleFile(const std::string& name) const {
  std::string root = getBundlePath();
  if (root.empty() || isAbsolutePath(name)) return "";
  std::string inside = startsWith(name, kResourceRoot, kResourceRootLength) ? name.substr(kResourceRootLength) : name;
  // Like an asset archive, the bundle serves only names below its root.
  size_t start = 0;
  while (start <= inside.size()) {
    size_t end = inside.find('/', start);
    if (end == std::string::npos) end = inside.size();
    // Only a whole component equal to ".." is refused, even where the name would still end below
    // the root; "a..b" passes.
    if (inside.compare(start, end - start, "..") == 0) return "";
    start = end + 1;
  }
  return root + inside;
}

unsigned char* FileUtils::readBundle(const std::string& name, unsigned long* size) const {
  std::string file = bundleFile(name);
  if (file.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(bundleMutex_);
  if (!isRegularFile(file)) return nullptr;
  return readWholeFile(file, "rb", size);
}

// Answers for the exact name without trying the search paths; fullPathForFilename adds those and
// calls this for each.
bool FileUtils::isFileExist(const std::string& path) const {
  if (path.empty()) return false;
  FileLoader* loader = getFileLoader();
  // A tagged name belongs to the loader alone: without a loader, or when it does not know the
  // name, the bundle is not tried.
  if (startsWith(path, kPackageTag, kPackageTagLength))
    return loader && loader->isFileExist(path.substr(kPackageTagLength));
  if (loader && loader->isFileExist(path)) return true;
  if (isAbsolutePath(path)) return isRegularFile(path);
  // A relative name is looked for in the bundle only, not in the current directory.
  std::string file = bundleFile(path);
  return !file.empty() && isRegularFile(file);
}

unsigned char* FileUtils::getFileData(const char* path, const char* mode, unsigned long* size) const {
  log("getFileData==========================%s", path ? path : "");
  // Set before the first return, so a failed read reports 0.
  if (size) *size = 0;
  if (!path || !mode || !*path) return nullptr;
  // A write or append mode would truncate or create the file being read.
  if (mode[0] != 'r') {
    log("getFileData: refusing mode \"%s\" for %s", mode, path);
    return nullptr;
  }
  // Two forms are kept: "zpk/ui/a.png" gives "ui/a.png" for both, while "/data/a.png" stays as it
  // is in untagged and becomes "data/a.png" in stripped, the form the loader and the bundle are
  // asked for.
  std::string untagged = stripPackageTag(path);
  std::string stripped = !untagged.empty() && untagged[0] == '/' ? untagged.substr(1) : untagged;

  if (FileLoader* loader = getFileLoader()) {
    long loaded = 0;
    if (unsigned char* data = loader->getFileData(stripped.c_str(), &loaded)) {
      if (size) *size = static_cast<unsigned long>(loaded);
      return data;
    }
  }
  // bundleFile takes this prefix off again, so "a.png" and "assets/a.png" reach the same bundle
  // file.
  std::string bundleName =
      startsWith(stripped, kResourceRoot, kResourceRootLength) ? stripped : kResourceRoot + stripped;
  if (unsigned char* data = readBundle(bundleName, size)) return data;
  // An absolute path keeps its leading "/" here, so files in the writable directory stay readable.
  if (unsigned char* data = readWholeFile(untagged, mode, size)) return data;
  log("Get data from file(%s) failed!", path);
  return nullptr;
}

long FileUtils::getFileLength(const std::string& path) const {
  std::string name = stripPackageTag(path);
  if (name.empty()) return 0;
  FileLoader* loader = getFileLoader();
  // The loader is asked for existence first, since a length of 0 could mean either an empty or an
  // unknown file.
  if (loader && loader->isFileExist(name)) return loader->getFileLength(name.c_str());
  struct stat st;
  std::string bundled = bundleFile(name);
  if (!bundled.empty()) {
    std::lock_guard<std::mutex> lock(bundleMutex_);
    if (stat(bundled.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return static_cast<long>(st.st_size);
  }
  // The search paths come into play only here, after the loader and the bundle. A name found under
  // none of them comes back unchanged, and stat then takes it relative to the current directory.
  std::string full = fullPathForFilename(name);
  if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return static_cast<long>(st.st_size);
  return 0;
}

}  // namespace engine
