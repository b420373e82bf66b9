/*
 * Applies changed source files to the running program. Each step polls the watcher and turns a
 * non-empty batch of paths into sorted, unique resource names. Pictures and sheets are refreshed
 * first, then Lua modules are reloaded, and finally the script's kvhost.onReload hears of the
 * whole batch. New module code is merged into the old module table, so references held elsewhere
 * see the new functions while existing data values stay. Lua failures are reported instead of
 * thrown.
 */
#include "host/HotReload.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

extern "C" {
#include <lauxlib.h>
}

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "host/SourceLayer.h"
#include "host/SourceWatcher.h"

namespace {

// Runs a module's new chunk and folds the result into the old table; returns nil on success or
// the error text. Nested tables are merged the same way (each once, so cycles end).
const char kReloadChunk[] = R"lua(
local name, chunk = ...
local old = package.loaded[name]
local ok, new = pcall(chunk, name)
if not ok then return tostring(new) end
if new == nil then new = package.loaded[name] end
local function merge(into, from, seen)
  if seen[from] then return end
  seen[from] = true
  for k, v in pairs(from) do
    local o = rawget(into, k)
    if type(v) == 'function' then
      rawset(into, k, v)
    elseif type(v) == 'table' and type(o) == 'table' and o ~= v then
      merge(o, v, seen)
    elseif o == nil then
      rawset(into, k, v)
    end
  end
end
if type(old) == 'table' and type(new) == 'table' then
  if old ~= new then merge(old, new, {}) end
  package.loaded[name] = old
elseif new ~= nil then
  package.loaded[name] = new
end
return nil
)lua";

// Collapses runs of '/' and drops leading ones, so "//ui//main.lua" becomes "ui/main.lua". Changed
// names and module files both pass through here, as they are compared as plain text.
std::string normalised(std::string name) {
  std::string out;
  for (char c : name) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (!out.empty() && out[0] == '/') out.erase(0, 1);
  return out;
}

bool endsWith(const std::string& s, const char* suffix) {
  size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The file the package loader would pick for a module now (normalised), empty when none.
std::string fileOfModule(const std::string& module) {
  KvScriptManager* scripts = KvScriptManager::shareScriptManager();
  engine::FileUtils* files = engine::FileUtils::getInstance();
  // The first search directory holding the file wins: "src" with module "ui.main" tries
  // "src/ui/main.lua". A changed file hidden by an earlier directory therefore reloads nothing.
  for (const std::string& dir : scripts->getSearchPath()) {
    std::string candidate = dir + "/" + module;
    for (char& c : candidate)
      if (c == '.') c = '/';
    candidate += ".lua";
    if (files->isFileExist(candidate)) return normalised(candidate);
  }
  return "";
}

}  // namespace

// Returns the running total of batches, not whether this call found one; a caller sees a reload by
// comparing with the previous value.
int HotReload::step(lua_State* L) {
  std::vector<std::string> files = watcher_.poll();
  if (!files.empty()) apply(L, files);
  return batches_;
}

// Logs the message and appends it to kvhost.reloadErrors, creating that list on the first error.
// Without a kvhost table only the log gets it. The Lua stack is left as it was found.
void HotReload::reportError(lua_State* L, const std::string& message) {
  engine::log("hot reload: %s", message.c_str());
  lua_getglobal(L, "kvhost");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_getfield(L, -1, "reloadErrors");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    // The copy is consumed by lua_setfield, leaving the list itself on the stack for the append.
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "reloadErrors");
  }
  lua_pushstring(L, message.c_str());
  lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
  lua_pop(L, 2);
}

// Modules are collected before any is run, because a chunk may add entries to package.loaded and
// Lua forbids that during a lua_next walk.
void HotReload::reloadModules(lua_State* L, const std::vector<std::string>& names) {
  // Which loaded modules come from the changed files.
  std::vector<std::pair<std::string, std::string>> modules;  // module, file
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    // lua_tostring would turn a number key into a string in place and confuse lua_next, so only
    // string keys are read.
    if (lua_type(L, -2) == LUA_TSTRING) {
      std::string module = lua_tostring(L, -2);
      std::string file = fileOfModule(module);
      if (!file.empty() && std::find(names.begin(), names.end(), file) != names.end()) modules.emplace_back(module, file);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  // Gives a repeatable order by module name; it does not follow dependencies between modules.
  std::sort(modules.begin(), modules.end());

  engine::FileUtils* files = engine::FileUtils::getInstance();
  for (const auto& [module, file] : modules) {
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> bytes(files->getFileData(file.c_str(), "r", &size));
    if (!bytes) {
      reportError(L, "cannot read " + file + " for module " + module);
      continue;
    }
    const int top = lua_gettop(L);
    // Both chunks are only compiled here, so a syntax error leaves the old module untouched.
    // Whichever load fails, its message is on top of the stack.
    if (luaL_loadbuffer(L, kReloadChunk, sizeof kReloadChunk - 1, "=hot reload") != 0 ||
        luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes.get()), size, module.c_str()) != 0) {
      reportError(L, "module " + module + " kept: " + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?"));
      lua_settop(L, top);
      continue;
    }
    lua_pushstring(L, module.c_str());
    lua_insert(L, -2);  // reload chunk, name, new chunk
    // Two failures meet here: an error in the reload chunk itself, and the text it returns when
    // the module's own code fails. Nil alone means success.
    if (lua_pcall(L, 2, 1, 0) != 0 || !lua_isnil(L, -1)) {
      reportError(L, "module " + module + " kept: " + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?"));
    } else {
      engine::log("hot reload: module %s from %s", module.c_str(), file.c_str());
    }
    // Drops the result or error text, so the stack does not grow from module to module.
    lua_settop(L, top);
  }
}

void HotReload::apply(lua_State* L, const std::vector<std::string>& changedFiles) {
  // Counted even when no path in the batch maps to a resource name.
  ++batches_;
  std::vector<std::string> names;
  for (const auto& path : changedFiles) {
    std::string name = sources_.nameOf(path);
    if (name.empty()) continue;
    struct stat st;
    // A deleted file is only logged here; its name stays in the batch and still reaches onReload.
    if (stat(path.c_str(), &st) != 0) engine::log("hot reload: %s was deleted", name.c_str());
    names.push_back(normalised(name));
  }
  std::sort(names.begin(), names.end());
  // std::unique removes adjacent repeats only, hence the sort before it.
  names.erase(std::unique(names.begin(), names.end()), names.end());

  std::vector<std::string> scripts;
  for (const auto& name : names) {
    if (endsWith(name, ".lua")) {
      scripts.push_back(name);
    } else if (endsWith(name, ".png")) {
      if (engine::TextureCache::sharedTextureCache()->reloadImage(name)) engine::log("hot reload: picture %s", name.c_str());
    } else if (endsWith(name, ".plist")) {
      engine::SpriteFrameCache* frames = engine::SpriteFrameCache::sharedSpriteFrameCache();
      // Sheets that are not loaded are skipped, so a change on disk does not load them.
      if (frames->isSheetLoaded(name)) {
        frames->removeSpriteFramesFromFile(name);
        if (frames->addSpriteFramesWithFile(name)) engine::log("hot reload: sheet %s", name.c_str());
      }
    }
  }
  // Runs after the loop, so module code executes with the batch's pictures and sheets already
  // handled.
  if (!scripts.empty()) reloadModules(L, scripts);

  lua_getglobal(L, "kvhost");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "onReload");
    if (lua_isfunction(L, -1)) {
      // The callback gets a 1-based array of all names in the batch, including types not handled
      // above.
      lua_newtable(L);
      for (size_t i = 0; i < names.size(); ++i) {
        lua_pushstring(L, names[i].c_str());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
      }
      // The call consumes the function and its argument; only a failure leaves a value, the
      // message popped below.
      if (lua_pcall(L, 1, 0, 0) != 0) {
        engine::log("hot reload: kvhost.onReload failed: %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_pop(L, 1);
      }
    } else {
      lua_pop(L, 1);
    }
  }
  // Removes kvhost, or whatever value stood in its place.
  lua_pop(L, 1);
}
