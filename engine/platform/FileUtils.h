// The engine's file utilities: search paths, full-path lookup, the writable directory, the
// bundle (the application's assets/ folder) and reads that are first offered to a registered
// FileLoader (the package manager). Leans on the log and the POSIX file calls; safe from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/FileLoader.h"

namespace engine {

class FileUtils {
 public:
  static FileUtils* getInstance();
  // Drops the singleton so the next getInstance starts from defaults (tests, shutdown).
  static void destroyInstance();

  // Each entry ends in "/" once stored.
  void setSearchPaths(const std::vector<std::string>& paths);
  void addSearchPath(const std::string& path);
  std::vector<std::string> getSearchPaths() const;

  // An absolute name as it is; a relative one behind the first search path under which it exists;
  // a relative name found nowhere resolves to itself.
  std::string fullPathForFilename(const std::string& filename) const;

  // Always ends in "/"; defaults to the current directory.
  std::string getWritablePath() const;
  void setWritablePath(const std::string& path);
  // The directory on disk that stands for the resource root "assets/"; empty means no bundle.
  std::string getBundlePath() const;
  void setBundlePath(const std::string& path);

  bool isAbsolutePath(const std::string& path) const;
  bool isFileExist(const std::string& path) const;

  // The whole file in a new[] block (released by the caller with delete[]) followed by one zero
  // byte that size does not count; null when nothing could be read. Only read modes are accepted.
  unsigned char* getFileData(const char* path, const char* mode, unsigned long* size) const;
  // 0 when the file is unknown.
  long getFileLength(const std::string& path) const;

  // Registering a loader replaces the search paths with "zpk/"; registering none restores the
  // resource root "assets/". The loader must stay alive while it is registered.
  void setFileLoader(FileLoader* loader);
  FileLoader* getFileLoader() const;

 private:
  FileUtils();

  // Path on disk of a bundle name ("assets/..." or relative to the root); empty when there is no
  // bundle or the name would leave it.
  std::string bundleFile(const std::string& name) const;
  unsigned char* readBundle(const std::string& name, unsigned long* size) const;

  mutable std::mutex mutex_;  // search paths, directories and the loader pointer
  mutable std::mutex bundleMutex_;
  std::vector<std::string> searchPaths_;
  std::string writablePath_;
  std::string bundlePath_;
  FileLoader* loader_ = nullptr;
};

}  // namespace engine
