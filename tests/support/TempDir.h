// A fresh temporary directory for one test, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace kvtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Absolute, without a trailing "/".
  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string file(const std::string& relative) const;
  // Writes a file (creating its parent directories) and returns its absolute path.
  std::string write(const std::string& relative, const std::string& contents) const;
  // The file's bytes, empty when it cannot be read.
  std::string read(const std::string& relative) const;

 private:
  std::string path_;
};

// Any file's bytes (a fixture the build made, say), empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace kvtest
