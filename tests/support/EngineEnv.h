// The engine's platform layer pointed at temporary folders: a writable directory and a bundle
// (the application's assets/), with the file-utilities, settings and audio singletons reset before
// and after, so every test starts clean. EngineTest adds a captured log.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace kvtest {

class EngineEnv {
 public:
  EngineEnv();
  ~EngineEnv();
  EngineEnv(const EngineEnv&) = delete;
  EngineEnv& operator=(const EngineEnv&) = delete;

  const TempDir& dir() const { return dir_; }
  // Both end in "/".
  std::string writablePath() const;
  std::string bundlePath() const;
  // Write a file below the writable directory or the bundle; return its absolute path.
  std::string writeWritable(const std::string& relative, const std::string& contents) const;
  std::string writeBundle(const std::string& relative, const std::string& contents) const;

 private:
  TempDir dir_;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineEnv env;
  LogCapture log;
};

}  // namespace kvtest
