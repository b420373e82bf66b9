// The files of a fuzz corpus folder, for the tests that replay what a local fuzz run found; none
// when the folder does not exist (no fuzz run on this machine).
#pragma once

#include <dirent.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kvtest {

inline std::vector<std::vector<uint8_t>> filesIn(const char* dir) {
  std::vector<std::vector<uint8_t>> files;
  DIR* d = opendir(dir);
  if (d == nullptr) return files;
  while (dirent* entry = readdir(d)) {
    std::ifstream in(std::string(dir) + "/" + entry->d_name, std::ios::binary);
    if (entry->d_name[0] == '.' || !in) continue;
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  closedir(d);
  return files;
}

}  // namespace kvtest
