// Device and file services for scripts and the framework: the writable directory, files moved,
// copied and removed only inside it, the engine activity's URL and payment calls, the shell's
// app-update and share reports, and the fixed answers of a device without those services.
#pragma once

#include <string>

#include "engine/script/ScriptHandler.h"

namespace engine {
class Array;
}

// What getCurrentNetWork answers.
enum { kNotNetwork = 1, kWifi = 2, kNotWifi = 3 };

class KvGameHelper {
 public:
  // Handler of the app-update reports; empty for none.
  static engine::ScriptHandler m_callBackHandler;

  // The engine's writable directory, ending in "/".
  static std::string getExtStoragePath();
  // True when an entry (file or directory) of that name exists; a relative path is taken from the
  // writable directory, as the operations below take it.
  static bool isDirExist(const char* path);

  // The paths written or removed below must lie inside the writable directory (relative ones are taken
  // from it); others are refused with one log line. Handlers get their call in every case.
  // Creates every missing directory; "\" separates as "/" does. True when the directory exists after.
  static bool createDir(const char* path);
  // Copies a resource (a package member or a file found by the engine's file utilities) to a disk file,
  // written whole or not at all; handler (when not 0) gets event 0.
  static void copyResouce(const char* source, const char* destination, int handler);
  static void moveFile(const char* from, const char* to, int handler);
  // Removes a file; directories are not removed.
  static void deleteFile(const char* path, int handler);

  // The engine activity's static methods of the same names, the text passed as it is.
  static void openURL(const char* url);
  static void chargeWX(const char* text);
  static void addUserWX(const char* text);

  // Replaces the app-update handler; the one before is freed.
  static void setAppCallback(engine::ScriptHandler handler);
  // Type 1 reports "appStatistics", type 2 "appDownloadState" to the app-update handler, with the tag.
  static void setAppUpdateType(int type, int tag);
  static void executeShareCallback(int handler, int code);

  // Base64 of the text's bytes.
  static std::string base64Encode(const char* text);
  // The text unchanged ("" for none).
  static std::string urlEncode(const char* text);
  static std::string urlDecode(const char* text);
  static std::string base64Decode(const char* text);

  static std::string getClientVersion();
  static int getMainVersion();
  static int getSubVersion();
  static int getCurrentNetWork();
  static float getDensity();
  static int getDensityDpi();
  static std::string getManuFactuer();
  static std::string getModel();
  static std::string getSystemVer();
  static long getRomFreeSpace();
  static long getRamSpace();

  // Accepted without effect.
  static void updateClient(const char* url, const char* version, bool force);
  static void setTag(engine::Array* tags);
  static void removeTag(const char* tag);
  static void startPush();
  static void stopPush();
  static void showMenu(const char* a, const char* b, const char* c, const char* d, int n);
  static void share(const char* text, bool flag, const char* a, const char* b, const char* c, const char* d, int n);
  static void setSessionTimeout(int seconds);
  static void enableExceptionLog();
  static void startStatistics(const char* a, const char* b);
  static void copy2PasteBoard(const char* text);
  static void setFloatBtnVisible(bool visible);
};
