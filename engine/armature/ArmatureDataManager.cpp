/*
 * Maps armature names to skeleton files and reads each one lazily. addFile only records a path;
 * the first lookup runs readEntry, which leaves either parsed data or a refused mark in the entry,
 * so later lookups do not read the file again. The lookup for drawing adds the sprite sheets on
 * top of that. Paths are reduced to a name by armatureNameOf, so files with the same base name in
 * two directories compete for one entry.
 */
#include "engine/armature/ArmatureDataManager.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/SpriteFrameCache.h"

namespace engine {

namespace {

ArmatureDataManager* instance = nullptr;

// Keeps the trailing slash so that a sheet name can be appended directly: "chk/walk.ExportJson"
// gives "chk/", and a path without a slash gives an empty string.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

ArmatureDataManager* ArmatureDataManager::getInstance() {
  if (!instance) instance = new ArmatureDataManager();
  return instance;
}

void ArmatureDataManager::destroyInstance() {
  delete instance;
  instance = nullptr;
}

// The directory is cut off first, so a dot in a folder name is not taken for the extension.
// "a/walk.v2.ExportJson" gives "walk.v2", and "a/.ExportJson" gives an empty name, which addFile
// turns down.
std::string ArmatureDataManager::armatureNameOf(const std::string& path) {
  std::string name = path.substr(directoryOf(path).size());
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

bool ArmatureDataManager::addFile(const std::string& path) {
  const std::string name = armatureNameOf(path);
  if (name.empty()) {
    log("ArmatureDataManager: %s names no armature", path.c_str());
    return false;
  }
  const auto it = entries_.find(name);
  if (it != entries_.end()) {
    if (it->second.path == path) return true;
    log("ArmatureDataManager: %s: armature %s already comes from %s", path.c_str(), name.c_str(),
        it->second.path.c_str());
    return false;
  }
  entries_[name].path = path;
  return true;
}

void ArmatureDataManager::removeFile(const std::string& path) {
  const auto it = entries_.find(armatureNameOf(path));
  // The path must match as well, or removing an unregistered file would drop another file's entry
  // with the same base name.
  if (it != entries_.end() && it->second.path == path) entries_.erase(it);
}

bool ArmatureDataManager::isFileAdded(const std::string& path) const {
  const auto it = entries_.find(armatureNameOf(path));
  return it != entries_.end() && it->second.path == path;
}

// The returned pointer leads into a map node: adding other entries does not move it, but removing
// this one ends it.
ArmatureDataManager::Entry* ArmatureDataManager::readEntry(const std::string& name) {
  const auto it = entries_.find(name);
  if (it == entries_.end()) {
    log("ArmatureDataManager: no skeleton file holds armature %s", name.c_str());
    return nullptr;
  }
  Entry& entry = it->second;
  if (entry.data) return &entry;
  if (entry.refused) {
    log("ArmatureDataManager: armature %s: %s was refused", name.c_str(), entry.path.c_str());
    return nullptr;
  }
  FileUtils* files = FileUtils::getInstance();
  // Checked before reading, so an oversized download is never loaded whole.
  const long length = files->getFileLength(entry.path);
  std::string error;
  if (length > static_cast<long>(ArmatureData::kMaxFileBytes)) {
    error = "larger than " + std::to_string(ArmatureData::kMaxFileBytes) + " bytes";
  } else {
    unsigned long size = 0;
    unsigned char* bytes = files->getFileData(entry.path.c_str(), "rb", &size);
    if (!bytes) {
      error = "cannot be read";
    } else {
      // The string copies exactly size bytes, zero bytes included, so the buffer can be freed
      // straight afterwards.
      entry.data = ArmatureData::parse(std::string(reinterpret_cast<const char*>(bytes), size), name, &error);
      delete[] bytes;
    }
  }
  // An oversized, unreadable or unparsable file ends up here, with data still null and the reason
  // in error.
  if (!entry.data) {
    entry.refused = true;
    log("ArmatureDataManager: refused %s: %s", entry.path.c_str(), error.c_str());
    return nullptr;
  }
  return &entry;
}

std::shared_ptr<const ArmatureData> ArmatureDataManager::getArmatureData(const std::string& name) {
  Entry* entry = readEntry(name);
  return entry ? entry->data : nullptr;
}

std::shared_ptr<const ArmatureData> ArmatureDataManager::getArmatureDataForDrawing(const std::string& name) {
  Entry* entry = readEntry(name);
  if (!entry) return nullptr;
  if (!entry->sheetsLoaded) {
    // Set before the loop, so a sheet that fails is not tried again on the next call.
    entry->sheetsLoaded = true;
    // A sheet that does not load leaves its frames missing (the cache logs it); the skeleton stands.
    for (const std::string& sheet : entry->data->sheets)
      SpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(directoryOf(entry->path) + sheet);
  }
  return entry->data;
}

}  // namespace engine
