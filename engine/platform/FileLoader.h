// The hook through which the file utilities offer every existence test, length query and read
// to one registered loader (the package manager) before the bundle and the file system.
#pragma once

#include <string>

namespace engine {

class FileLoader {
 public:
  // Length of the named file, 0 when unknown.
  virtual int getFileLength(const char* name) = 0;
  // The whole file in a block allocated with new[] (the caller releases it with delete[]) and its
  // length in size; null when the loader does not know the name.
  virtual unsigned char* getFileData(const char* name, long* size) = 0;
  virtual bool isFileExist(const std::string& name) = 0;
  virtual ~FileLoader() {}
};

}  // namespace engine
