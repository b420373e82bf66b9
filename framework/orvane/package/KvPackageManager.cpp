/*
 * Mounts package files and answers file requests from them in mount order. addPackageName appends
 * to two parallel vectors, packages_ and packagePaths_, and the lookups walk packages_ from the
 * front under the same mutex_, so a package cannot be closed by releaseLoadPackage while a lookup
 * reads from it. The resource path is joined at mount time, so it has to be set before the
 * packages it applies to are added. The kept paths let startMerge hand the same files to the
 * merger after the mounts are closed.
 */
#include "framework/orvane/package/KvPackageManager.h"

#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "framework/orvane/package/KvPackageUpdateMgr.h"
#include "framework/orvane/package/zp/zp.h"

namespace {

void forwardZpLog(const char* line) { engine::log("%s", line); }

// A ".." part, with either separator, would mount a file outside the writable directory.
bool hasParentPart(const std::string& path) {
  // Compares whole parts only: "a/../b" is refused at its second part, while "a..b" is a single
  // part and passes.
  size_t start = 0;
  for (;;) {
    const size_t end = path.find_first_of("/\\", start);
    if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

}  // namespace

KvPackageManager* KvPackageManager::Instance() {
  // The static initialiser runs once even when threads race for the first call, so the loader is
  // registered once.
  static KvPackageManager* instance = [] {
    auto* manager = new KvPackageManager();
    engine::FileUtils::getInstance()->setFileLoader(manager);
    return manager;
  }();
  return instance;
}

KvPackageManager::KvPackageManager() { zp::setLogCallback(forwardZpLog); }

KvPackageManager::~KvPackageManager() { releaseLoadPackage(); }

bool KvPackageManager::canLoad() { return true; }

void KvPackageManager::setResourcePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  resourcePath_ = path;
}

KvPackageVersion KvPackageManager::addPackageName(const std::string& name) {
  KvPackageVersion version;
  const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
  std::string relative;
  {
    // Held just for the copy, so zp::open below runs without blocking lookups on other threads.
    std::lock_guard<std::mutex> lock(mutex_);
    relative = resourcePath_ + name;
  }
  const std::string path = writable + relative;
  if (hasParentPart(relative)) {
    engine::log("addPackageName refused %s: the path leaves the writable directory", path.c_str());
    return version;
  }
  zp::IPackage* package = zp::open(path.c_str(), 0);
  engine::log("addPackageName=================================%s", path.c_str());
  if (package) {
    engine::log("addPackageName=================================%s", path.c_str());
    version.mainVersion = package->getMainVersion();
    version.subVersion = static_cast<int>(package->getSubVersion());
    // Both vectors grow under one lock, because getFileData uses the index of a package to find
    // its path.
    std::lock_guard<std::mutex> lock(mutex_);
    packages_.push_back(package);
    packagePaths_.push_back(path);
    return version;
  }
  if (engine::FileUtils::getInstance()->isFileExist(writable + "/sdkConfig.plist")) {
    engine::log("path faild=================sdkConfig");
  }
  return version;
}

void KvPackageManager::releaseLoadPackage() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (zp::IPackage* package : packages_) zp::close(package);
  packages_.clear();
  packagePaths_.clear();
}

unsigned char* KvPackageManager::getFileData(const char* name, long* size) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < packages_.size(); ++i) {
    zp::IPackage* package = packages_[i];
    zp::IReadFile* file = package->openFile(name);
    if (!file) continue;
    const uint32_t length = file->size();
    // The extra byte also gives an empty member a non-null block: length 0 skips the read, got
    // equals length, and the caller can tell empty from absent.
    unsigned char* data = new unsigned char[static_cast<size_t>(length) + 1];
    std::memset(data, 0, static_cast<size_t>(length) + 1);
    const uint32_t got = length ? file->read(data, length) : 0;
    package->closeFile(file);
    if (got != length) {
      // A block of zeros would pass for the file's content; the next package may hold a good copy.
      engine::log("getFileData: %s cannot be read whole from %s", name, packagePaths_[i].c_str());
      delete[] data;
      continue;
    }
    *size = static_cast<long>(length);
    return data;
  }
  return nullptr;
}

// Zero stands for an empty member as well as for an absent one.
int KvPackageManager::getFileLength(const char* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (zp::IPackage* package : packages_) {
    zp::IReadFile* file = package->openFile(name);
    if (!file) continue;
    const uint32_t length = file->size();
    package->closeFile(file);
    return static_cast<int>(length);
  }
  return 0;
}

bool KvPackageManager::isFileExist(const std::string& name) {
  if (name.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  for (zp::IPackage* package : packages_) {
    if (package->hasFile(name.c_str())) return true;
  }
  return false;
}

std::string KvPackageManager::getFileStringContent(const std::string& name) {
  // Through the engine, so the file may also come from the bundle or the file system.
  unsigned long size = 0;
  unsigned char* data = engine::FileUtils::getInstance()->getFileData(name.c_str(), "rb", &size);
  if (!data) return std::string();
  // The zeroed buffer and the 127-byte limit guarantee a terminator: a 300-byte file gives 127
  // characters at most, a 5-byte file at most 5.
  char buffer[128] = {};
  std::memcpy(buffer, data, size < sizeof buffer - 1 ? size : sizeof buffer - 1);
  delete[] data;
  return std::string(buffer);
}

void KvPackageManager::setPackageDelegateProtocl(KvPackgePatchDelegate* delegate) {
  KvPackageUpdateMgr::instance()->setDelegate(delegate);
}

void KvPackageManager::mergePackage(const std::string& name) {
  const std::string path = engine::FileUtils::getInstance()->getWritablePath() + name;
  if (hasParentPart(name)) {
    engine::log("mergePackage refused %s: the path leaves the writable directory", path.c_str());
    return;
  }
  KvPackageUpdateMgr::instance()->addPatch(path);
}

void KvPackageManager::startMerge() {
  // A copy is needed because releaseLoadPackage clears packagePaths_. The lock ends with the
  // block, since releaseLoadPackage takes the same non-recursive mutex.
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paths = packagePaths_;
  }
  // Unmounted first, so every handle of this manager is flushed and closed before the merger opens
  // the files.
  releaseLoadPackage();
  KvPackageUpdateMgr* merger = KvPackageUpdateMgr::instance();
  // Bases are registered before startUpdate because addBasePackage refuses while a merge is
  // running.
  for (const std::string& path : paths) merger->addBasePackage(path);
  merger->startUpdate();
}

void KvPackageManager::completePackage() { KvPackageUpdateMgr::fini(); }
