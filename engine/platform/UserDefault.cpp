/*
 * Keeps settings in memory as one dictionary and moves them to and from a property list file. The
 * first getter, setter or flush() triggers loadIfNeeded(); from then on getters read values_,
 * setters change it through store(), and flush() writes the whole dictionary out. mutex_ guards
 * values_ and loaded_, and find() and loadIfNeeded() expect it to be held already. A separate
 * mutex guards the singleton pointer.
 */
#include "engine/platform/UserDefault.h"

#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistReader.h"

namespace engine {
namespace {

// A static inside a function is built on first use, so it is ready even when another file's global
// calls getInstance() during startup.
std::mutex& instanceMutex() {
  static std::mutex m;
  return m;
}
UserDefault* gInstance = nullptr;

// The map iterates in key order, so equal settings give identical text.
std::string serialize(const PlistValue::Dict& values) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : values) {
    out += "\t<key>" + PlistReader::escapeText(key) + "</key>\n\t";
    switch (value.type()) {
      case PlistValue::Type::Boolean:
        out += value.asBoolean() ? "<true/>" : "<false/>";
        break;
      case PlistValue::Type::Integer:
        out += "<integer>" + value.asString() + "</integer>";
        break;
      case PlistValue::Type::Real:
        out += "<real>" + value.asString() + "</real>";
        break;
      default:
        out += "<string>" + PlistReader::escapeText(value.asString()) + "</string>";
    }
    out += "\n";
  }
  out += "</dict>\n</plist>\n";
  return out;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
  std::lock_guard<std::mutex> lock(instanceMutex());
  if (!gInstance) gInstance = new UserDefault();
  return gInstance;
}

// Pointers from earlier getInstance() calls dangle afterwards; the next call creates an object
// that loads the file again.
void UserDefault::destroyInstance() {
  std::lock_guard<std::mutex> lock(instanceMutex());
  delete gInstance;
  gInstance = nullptr;
}

std::string UserDefault::getXMLFilePath() { return FileUtils::getInstance()->getWritablePath() + "UserDefault.xml"; }

void UserDefault::loadIfNeeded() {
  if (loaded_) return;
  // Set before reading, so a missing or malformed file is tried once, not on each access.
  loaded_ = true;
  std::string path = getXMLFilePath();
  std::ifstream in(path, std::ios::binary);
  if (!in) return;  // first run: nothing stored yet
  std::ostringstream bytes;
  bytes << in.rdbuf();
  PlistValue parsed = PlistReader::parse(bytes.str(), path);
  // A null result leaves values_ an empty dictionary. parse() logs malformed input itself, so only
  // a root of another kind is reported here.
  if (parsed.isDict()) {
    values_ = std::move(parsed);
  } else if (!parsed.isNull()) {
    log("UserDefault: %s holds no dictionary; starting with empty settings", path.c_str());
  }
}

// Takes no lock, because the callers hold mutex_ and std::mutex is not recursive. The pointer
// leads into values_ and must not be used after unlocking.
const PlistValue* UserDefault::find(const std::string& key) {
  loadIfNeeded();
  const PlistValue::Dict& dict = values_.asDict();
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

void UserDefault::store(const std::string& key, PlistValue value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without this, a later load would replace values_ and lose the change.
  loadIfNeeded();
  values_.mutableDict()[key] = std::move(value);
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
  std::lock_guard<std::mutex> lock(mutex_);
  const PlistValue* v = find(key);
  return v ? v->asBoolean(defaultValue) : defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
  std::lock_guard<std::mutex> lock(mutex_);
  const PlistValue* v = find(key);
  int64_t value = v ? v->asInteger(defaultValue) : defaultValue;
  // The file may hold 64-bit numbers: 3000000000 does not fit an int and gives the default.
  return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
  std::lock_guard<std::mutex> lock(mutex_);
  const PlistValue* v = find(key);
  return v ? static_cast<float>(v->asReal(defaultValue)) : defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) {
  std::lock_guard<std::mutex> lock(mutex_);
  const PlistValue* v = find(key);
  return v ? v->asReal(defaultValue) : defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
  std::lock_guard<std::mutex> lock(mutex_);
  const PlistValue* v = find(key);
  return v ? v->asString() : defaultValue;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) { store(key, PlistValue::makeBoolean(value)); }

void UserDefault::setIntegerForKey(const std::string& key, int value) { store(key, PlistValue::makeInteger(value)); }

// Widening to double is exact, so getFloatForKey() can return the same float.
void UserDefault::setFloatForKey(const std::string& key, float value) { store(key, PlistValue::makeReal(value)); }

void UserDefault::setDoubleForKey(const std::string& key, double value) { store(key, PlistValue::makeReal(value)); }

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
  store(key, PlistValue::makeString(value));
}

bool UserDefault::flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Loads first so that a flush before other access does not replace stored settings with an empty
  // dictionary.
  loadIfNeeded();
  return writeFileAtomically(getXMLFilePath(), serialize(values_.asDict()));
}

}  // namespace engine
