// A file loader over an in-memory table of names and contents that records the names it was asked
// to read, for tests of the file hook and of what reads through it.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/FileLoader.h"

namespace kvtest {

class TableLoader : public engine::FileLoader {
 public:
  explicit TableLoader(std::map<std::string, std::string> files = {}) : files_(std::move(files)) {}

  int getFileLength(const char* name) override {
    auto it = files_.find(name);
    return it == files_.end() ? 0 : static_cast<int>(it->second.size());
  }
  unsigned char* getFileData(const char* name, long* size) override {
    {
      std::lock_guard<std::mutex> lock(askedMutex);
      asked.push_back(name);
    }
    auto it = files_.find(name);
    if (it == files_.end()) return nullptr;
    unsigned char* block = new unsigned char[it->second.size() + 1]();
    it->second.copy(reinterpret_cast<char*>(block), it->second.size());
    *size = static_cast<long>(it->second.size());
    return block;
  }
  bool isFileExist(const std::string& name) override { return files_.count(name) != 0; }
  // Adds or replaces one file.
  void put(const std::string& name, std::string contents) { files_[name] = std::move(contents); }

  std::mutex askedMutex;
  std::vector<std::string> asked;

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace kvtest
