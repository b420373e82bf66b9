/*
 * Resolves the paths scripts pass in, performs file work on them, forwards texts to static methods
 * of the Java activity class, and reports back to Lua. Paths to be written or removed go through
 * writablePathFor, whose empty result tells the caller to skip the disk step. File operations
 * report through notifyDone with a bare handler number, while app-update reports use the one
 * shared handler kept in m_callBackHandler, which setAppCallback must fill first. The device
 * queries at the end answer with constants.
 */
#include "platform/android/KvGameHelper.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/base/Log.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/LuaEngine.h"
#include "framework/orvane/utils/Base64Code.h"
#include "framework/orvane/utils/Path.h"
#include "platform/android/JavaCalls.h"

engine::ScriptHandler KvGameHelper::m_callBackHandler;

namespace {

// Absolute paths as they are, relative ones under the writable directory.
std::string fromWritable(const char* path) {
  engine::FileUtils* files = engine::FileUtils::getInstance();
  // The two parts are joined without a separator because the writable path already ends in "/":
  // "save/a.txt" lands directly below it.
  return files->isAbsolutePath(path) ? std::string(path) : files->getWritablePath() + path;
}

// The path that an operation may write or remove. Empty, after one log line, for a null path or one
// that would leave the writable directory.
std::string writablePathFor(const char* operation, const char* path) {
  // Tested before fromWritable, which would otherwise build a std::string from a null pointer, and
  // that is undefined.
  if (!path) {
    engine::log("KvGameHelper::%s refused: no path", operation);
    return "";
  }
  std::string full = fromWritable(path);
  // The check runs on the joined path, so relative and absolute input pass the same test.
  if (!engine::isPathInside(engine::FileUtils::getInstance()->getWritablePath(), full)) {
    engine::log("KvGameHelper::%s refused %s: outside the writable directory", operation, path);
    return "";
  }
  return full;
}

// The engine the game installed; none before start-up or once it is gone (no state is opened for a
// late report).
engine::LuaEngine* installedEngine() { return engine::ScriptEngineManager::sharedManager()->getScriptEngine(); }

// Event 0 is sent whatever the outcome of the operation, so the script learns that the attempt is
// over, not that it succeeded. Handler 0 means that nobody waits.
void notifyDone(int handler) {
  engine::LuaEngine* lua = installedEngine();
  if (handler && lua) lua->executeControlEvent(handler, 0);
}

}  // namespace

std::string KvGameHelper::getExtStoragePath() { return engine::FileUtils::getInstance()->getWritablePath(); }

// The null test comes first and short-circuits to false. This query only reads, so it does not go
// through writablePathFor and also answers for absolute paths elsewhere.
bool KvGameHelper::isDirExist(const char* path) { return path && access(fromWritable(path).c_str(), F_OK) == 0; }

bool KvGameHelper::createDir(const char* path) {
  if (!path) return false;
  std::string standard(path);
  // Done before the path is checked, so that "a\b" is judged and created as the nested directory
  // "a/b" and not as one odd name.
  std::replace(standard.begin(), standard.end(), '\\', '/');
  std::string full = writablePathFor("createDir", standard.c_str());
  // A refused path is empty and ends here, before createDirectories could see it.
  return !full.empty() && engine::createDirectories(full);
}

void KvGameHelper::copyResouce(const char* source, const char* destination, int handler) {
  engine::log("KvGameHelper::copyResouce %s -> %s", source ? source : "(null)", destination ? destination : "(null)");
  engine::log("KvGameHelper::copyResouce 1");
  if (source && destination) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // Only the destination is confined to the writable directory; the source goes through the
    // engine's own file lookup.
    std::string from = files->fullPathForFilename(source);
    engine::log("KvGameHelper::copyResouce 2");
    std::string to = writablePathFor("copyResouce", destination);
    // Both conditions are settled before a directory is made, so a missing source leaves no empty
    // directories behind.
    if (!to.empty() && files->isFileExist(from)) {
      engine::log("KvGameHelper::copyResouce 3");
      // The parent must exist before the file can be written. The path is already absolute here,
      // so createDir takes it as it is instead of joining it a second time.
      createDir(Path::GetDirectoryName(to).c_str());
      engine::log("KvGameHelper::copyResouce 4");
      unsigned long size = 0;
      // The buffer belongs to this function from here on, and the array form of unique_ptr
      // releases it with delete[]. A null result skips the write but not the handler call below.
      std::unique_ptr<unsigned char[]> data(files->getFileData(from.c_str(), "rb", &size));
      if (data) {
        engine::log("KvGameHelper::copyResouce 4 - 1 %d", static_cast<int>(size));
        engine::log("KvGameHelper::copyResouce 4 - 2 %s", to.c_str());
        if (engine::writeFileAtomically(to, data.get(), size)) engine::log("KvGameHelper::copyResouce 4 - 3");
      }
      engine::log("KvGameHelper::copyResouce 5");
    }
    if (handler) {
      engine::log("KvGameHelper::copyResouce 6");
      notifyDone(handler);
    }
  }
  engine::log("KvGameHelper::copyResouce 7");
}

void KvGameHelper::moveFile(const char* from, const char* to, int handler) {
  std::string source = writablePathFor("moveFile", from);
  // The target is looked at only once the source is accepted, so a refused move logs one line and
  // not two.
  std::string target = source.empty() ? "" : writablePathFor("moveFile", to);
  // rename replaces an existing target file and creates no directories, so the target's parent has
  // to exist beforehand.
  if (!source.empty() && !target.empty() && rename(source.c_str(), target.c_str()) != 0) {
    engine::log("moveFile fail,  errno = %d", errno);
  }
  notifyDone(handler);
}

void KvGameHelper::deleteFile(const char* path, int handler) {
  std::string full = writablePathFor("deleteFile", path);
  // A file that is already gone also counts as a failure here and is logged, with errno 2 on
  // Android; the handler is still notified.
  if (!full.empty() && unlink(full.c_str()) != 0) engine::log("deleteFile fail,  errno = %d", errno);
  notifyDone(handler);
}

void KvGameHelper::openURL(const char* url) {
  // The signature stands for one String argument and no result. It must match the Java method
  // exactly, as must the two below, or the lookup fails.
  kvandroid::callStaticVoid(kvandroid::kActivityClass, "openURL", "(Ljava/lang/String;)V", {url});
}

void KvGameHelper::chargeWX(const char* text) {
  kvandroid::callStaticVoid(kvandroid::kActivityClass, "chargeWX", "(Ljava/lang/String;)V", {text});
}

void KvGameHelper::addUserWX(const char* text) {
  kvandroid::callStaticVoid(kvandroid::kActivityClass, "addUserWX", "(Ljava/lang/String;)V", {text});
}

void KvGameHelper::setAppCallback(engine::ScriptHandler handler) { m_callBackHandler = std::move(handler); }

void KvGameHelper::setAppUpdateType(int type, int tag) {
  engine::log("setAppUpdateType type = %d, tag = %d", type, tag);
  // Taken from the handler itself, so without an engine behind it the report ends before the
  // handler is used.
  engine::LuaEngine* lua = m_callBackHandler.engine();
  if (!lua) return;
  if (type == 1) {
    // The number after the name is its length in characters: 13 for "appStatistics", 16 for
    // "appDownloadState", 5 for "share" below. Change name and number together.
    lua->executeLoginCB(m_callBackHandler.get(), "appStatistics", 13, tag);
  } else if (type == 2) {
    lua->executeLoginCB(m_callBackHandler.get(), "appDownloadState", 16, tag);
  }
}

// The handler arrives as a plain number with no engine attached, so the installed engine is asked
// for instead.
void KvGameHelper::executeShareCallback(int handler, int code) {
  engine::LuaEngine* lua = installedEngine();
  if (handler && lua) lua->executeLoginCB(handler, "share", 5, code);
}

std::string KvGameHelper::base64Encode(const char* text) {
  // Null counts as an empty text. The length stops at the first zero byte, so binary data holding
  // one is encoded only up to there.
  size_t length = text ? std::strlen(text) : 0;
  engine::log("lenggth c++ = %d", static_cast<int>(length));
  return Base64Code::encode(reinterpret_cast<const unsigned char*>(text ? text : ""), length);
}

// The null test matters in these three because constructing a std::string from null is undefined.
std::string KvGameHelper::urlEncode(const char* text) { return text ? text : ""; }
std::string KvGameHelper::urlDecode(const char* text) { return text ? text : ""; }
std::string KvGameHelper::base64Decode(const char* text) { return text ? text : ""; }

std::string KvGameHelper::getClientVersion() { return ""; }
int KvGameHelper::getMainVersion() { return 0; }
int KvGameHelper::getSubVersion() { return 0; }
int KvGameHelper::getCurrentNetWork() { return kWifi; }
float KvGameHelper::getDensity() { return 0; }
int KvGameHelper::getDensityDpi() { return 0; }
std::string KvGameHelper::getManuFactuer() { return ""; }
std::string KvGameHelper::getModel() { return ""; }
std::string KvGameHelper::getSystemVer() { return ""; }
// Both sizes stay below 2147483647, so they also fit the 32-bit long of 32-bit Android builds.
long KvGameHelper::getRomFreeSpace() { return 500000000; }
long KvGameHelper::getRamSpace() { return 2000000000; }

void KvGameHelper::updateClient(const char*, const char*, bool) {}
void KvGameHelper::setTag(engine::Array*) {}
void KvGameHelper::removeTag(const char*) {}
void KvGameHelper::startPush() {}
void KvGameHelper::stopPush() {}
void KvGameHelper::showMenu(const char*, const char*, const char*, const char*, int) {}
void KvGameHelper::share(const char*, bool, const char*, const char*, const char*, const char*, int) {}
void KvGameHelper::setSessionTimeout(int) {}
void KvGameHelper::enableExceptionLog() {}
void KvGameHelper::startStatistics(const char*, const char*) {}
void KvGameHelper::copy2PasteBoard(const char*) {}
void KvGameHelper::setFloatBtnVisible(bool) {}
