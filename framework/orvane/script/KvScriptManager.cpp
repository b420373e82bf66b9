/*
 * Compiles and runs Lua buffers and plugs a module loader into require. Creating the singleton
 * registers the hook that inserts loader_zpk, which searches the directories collected by
 * addSearchPath once setZpkSupport has switched it on. Script execution ends in runBuffer, which
 * reports a failure as a Lua error if a script is running and as a log line with a status
 * otherwise.
 */
#include "framework/orvane/script/KvScriptManager.h"

#include <memory>
#include <mutex>

extern "C" {
#include <lauxlib.h>
}

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/LuaEngine.h"

namespace {

// package.loaders gets the package loader at position 2; the entries from 2 on move up by one.
void insertZpkLoader(lua_State* L) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaders");
  int n = static_cast<int>(lua_objlen(L, -1));
  // Runs from the end down so that no entry is overwritten before it is copied: with four loaders,
  // 4 goes to 5, 3 to 4 and 2 to 3, which frees slot 2. Slot 1, the package.preload lookup, keeps
  // its priority.
  for (int i = n; i >= 2; --i) {
    lua_rawgeti(L, -1, i);
    lua_rawseti(L, -2, i + 1);
  }
  lua_pushcfunction(L, loader_zpk);
  lua_rawseti(L, -2, 2);
  lua_pop(L, 2);
}

// True while some Lua function is running (the call came from a script rather than from native code).
bool scriptRunning(lua_State* L) {
  lua_Debug ar;
  return lua_getstack(L, 0, &ar) != 0;
}

// lua_tostring gives null for nil, tables and other values without a text form, and building a
// std::string from null is undefined.
const char* textAt(lua_State* L, int index) {
  const char* s = lua_tostring(L, index);
  return s ? s : "(null)";
}

struct FileData {
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  ~FileData() { delete[] bytes; }
};

}  // namespace

KvScriptManager* KvScriptManager::shareScriptManager() {
  static KvScriptManager* instance = new KvScriptManager();
  return instance;
}

KvScriptManager::KvScriptManager() {
  engine::LuaEngine::addLoaderHook(insertZpkLoader);
}

engine::LuaEngine* KvScriptManager::getScriptEngine() const { return engine::LuaEngine::defaultEngine(); }

void KvScriptManager::addSearchPath(const std::string& path) {
  // Stored before the engine is asked for, so loader_zpk can use the directory even if no engine
  // exists yet.
  searchPaths_.insert(path);
  if (engine::LuaEngine* e = getScriptEngine()) e->addSearchPath(path.c_str());
}

int KvScriptManager::excuteZpkLua(const char* name) {
  if (!KV_CHECK(name)) return 0;
  engine::log("excuteZpkLua path =%s ", name);
  std::string file = name;
  size_t slash = file.rfind('/');
  // The script's own directory becomes a module path: base/script/ui/main.lua adds base/script/ui,
  // so the script can require its neighbours.
  addSearchPath(slash == std::string::npos ? file : file.substr(0, slash));
  addSearchPath("base/script/");
  if (searchZpk_) engine::log("excuteZpkLua name =%s ", name);
  FileData data;
  data.bytes = engine::FileUtils::getInstance()->getFileData(name, "r", &data.size);
  if (!data.bytes || data.size == 0) return 0;
  return doLuaBuffer(reinterpret_cast<const char*>(data.bytes), data.size, name) != 0 ? 1 : 0;
}

int KvScriptManager::doLuaBuffer(const char* data, size_t length, const char* name) {
  if (!data) {
    engine::log("Error!Try do empty buffer");
    return -1;
  }
  if (!name) {
    engine::log("Error!Try do buffer empty name");
    return -1;
  }
  return runBuffer(data, length, name, true);
}

int KvScriptManager::loadLuaBuffer(const char* data, size_t length, const char* name) {
  if (!data) {
    engine::log("Error!Try load empty buffer");
    return -1;
  }
  if (!name) {
    engine::log("Error!Try load buffer empty name");
    return -1;
  }
  return runBuffer(data, length, name, false);
}

int KvScriptManager::runBuffer(const char* data, size_t length, const char* name, bool run) {
  engine::LuaEngine* e = getScriptEngine();
  engine::LuaStack* stack = e ? e->getLuaStack() : nullptr;
  lua_State* L = stack ? stack->getLuaState() : nullptr;
  if (!L) {
    engine::log("Error! the script engine has no script stack (LuaStack) or no Lua state");
    return -1;
  }
  int status = luaL_loadbuffer(L, data, length, name);
  // Asks for no results, so a successful run leaves nothing behind; with run false the compiled
  // chunk stays on the stack for the caller.
  if (status == 0 && run) status = lua_pcall(L, 0, 0, 0);
  if (status == 0) return 0;

  // Built before the pop, because the error text belongs to the Lua string on top of the stack and
  // may be collected once that is gone.
  std::string message = std::string("error loading module '") + textAt(L, 1) + "' from file '" + name +
                        "':\n\t" + textAt(L, -1);
  lua_pop(L, 1);
  if (scriptRunning(L)) {
    lua_pushlstring(L, message.data(), message.size());
    // Does not return: a calling script sees an error it can catch with pcall, and only native
    // callers reach the log and the status below.
    lua_error(L);
  }
  engine::log("%s", message.c_str());
  return status;
}

int loader_zpk(lua_State* L) {
  const char* module = luaL_checkstring(L, 1);
  KvScriptManager* manager = KvScriptManager::shareScriptManager();
  // Returning no value tells require that this loader found nothing, and it moves on to the next
  // one.
  if (!manager->isSearchZpk()) return 0;
  engine::FileUtils* files = engine::FileUtils::getInstance();
  // The set iterates in sorted order, not in the order of adding, so if two directories hold the
  // same module, the one that sorts first wins.
  for (const std::string& dir : manager->getSearchPath()) {
    std::string candidate = dir + "/" + module;
    for (char& c : candidate)
      if (c == '.') c = '/';
    // Added after the dots are replaced so that its own dot survives: base/script with ui.main
    // becomes base/script/ui/main.lua.
    candidate += ".lua";
    if (!files->isFileExist(candidate)) continue;
    std::unique_ptr<FileData> data(new FileData);
    data->bytes = files->getFileData(candidate.c_str(), "r", &data->size);
    if (!data->bytes || data->size == 0) return 0;
    if (luaL_loadbuffer(L, reinterpret_cast<const char*>(data->bytes), data->size, module) != 0) {
      std::string message = std::string("error loading module '") + textAt(L, 1) + "' from file '" + module +
                            "':\n\t" + textAt(L, -1);
      // Freed by hand because lua_error may leave by longjmp, which would skip the destructor of
      // the unique_ptr.
      data.reset();
      lua_pushlstring(L, message.data(), message.size());
      return lua_error(L);
    }
    // The compiled chunk on top of the stack is the result; require then calls it.
    return 1;
  }
  return 0;
}
