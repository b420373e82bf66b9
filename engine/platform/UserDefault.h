// Stored settings: typed values under text keys, kept in "UserDefault.xml" (a property list) in
// the writable directory. Loaded on first use, written atomically by flush(); safe from any thread.
#pragma once

#include <mutex>
#include <string>

#include "engine/platform/PlistValue.h"

namespace engine {

class UserDefault {
 public:
  static UserDefault* getInstance();
  // Drops the singleton without flushing (tests, shutdown after an explicit flush).
  static void destroyInstance();
  // Where the settings live: the writable directory + "UserDefault.xml".
  static std::string getXMLFilePath();

  // A missing key, or a value that does not convert, gives the default.
  bool getBoolForKey(const std::string& key, bool defaultValue = false);
  int getIntegerForKey(const std::string& key, int defaultValue = 0);
  float getFloatForKey(const std::string& key, float defaultValue = 0);
  double getDoubleForKey(const std::string& key, double defaultValue = 0);
  std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");

  // Changes stay in memory until flush().
  void setBoolForKey(const std::string& key, bool value);
  void setIntegerForKey(const std::string& key, int value);
  void setFloatForKey(const std::string& key, float value);
  void setDoubleForKey(const std::string& key, double value);
  void setStringForKey(const std::string& key, const std::string& value);

  // False (and one log line) when the file could not be written; the previous file then stays.
  bool flush();

 private:
  UserDefault() = default;
  void loadIfNeeded();
  const PlistValue* find(const std::string& key);
  void store(const std::string& key, PlistValue value);

  std::mutex mutex_;
  bool loaded_ = false;
  PlistValue values_ = PlistValue::makeDict();
};

}  // namespace engine
