// Runs Lua scripts that travel inside the resource packages, and the package script loader that lets
// `require` find modules there. Leans on the engine's Lua engine and its file utilities (which offer
// every request to the package manager first).
#pragma once

#include <cstddef>
#include <set>
#include <string>

extern "C" {
#include <lua.h>
}

namespace engine {
class LuaEngine;
}

class KvScriptManager {
 public:
  // Created on first use (thread-safe); never destroyed. Creating it installs the package loader
  // into the Lua engine's start.
  static KvScriptManager* shareScriptManager();

  void setZpkSupport(bool on) { searchZpk_ = on; }
  bool isSearchZpk() const { return searchZpk_; }
  const std::set<std::string>& getSearchPath() const { return searchPaths_; }
  engine::LuaEngine* getScriptEngine() const;

  // Adds a module directory (kept sorted, once each) and appends "<path>/?.lua" to package.path.
  void addSearchPath(const std::string& path);
  // Runs a script from the packages: 1 when it failed to compile or run, 0 otherwise (also when missing).
  int excuteZpkLua(const char* name);
  // Compiles and runs a buffer; 0 on success, -1 for a bad call, the Lua status on failure.
  int doLuaBuffer(const char* data, size_t length, const char* name);
  // Compiles a buffer and leaves the chunk on the Lua stack; 0 on success.
  int loadLuaBuffer(const char* data, size_t length, const char* name);

 private:
  KvScriptManager();
  int runBuffer(const char* data, size_t length, const char* name, bool run);

  bool searchZpk_ = false;
  std::set<std::string> searchPaths_;
};

// The package script loader (package.loaders[2]): module a.b.c is a/b/c.lua under a search path.
int loader_zpk(lua_State* L);
