// Edit and see, on the desktop host: at a frame boundary after the sources settle, every loaded
// module whose file changed runs again and its table is updated in place (functions replaced,
// other values kept), so closures and handlers that hold the table call the new code; a module
// that fails keeps its old version, the error going to the log and kvhost.reloadErrors. Then
// kvhost.onReload(changed) runs if the game defined it. Engine thread only.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

class SourceLayer;
class SourceWatcher;

class HotReload {
 public:
  using Hook = void (*)(const std::string& name);

  HotReload(SourceLayer& sources, SourceWatcher& watcher) : sources_(sources), watcher_(watcher) {}

  // Hooks for other kinds of files (pictures, sheets): called with each changed name.
  void setResourceHook(Hook hook) { resourceHook_ = hook; }

  // Polls the watcher; when a batch has settled, applies it. The number of batches applied so far.
  int step(lua_State* L);
  // Applies one batch of changed files (absolute paths inside the source directories).
  void apply(lua_State* L, const std::vector<std::string>& files);
  int batches() const { return batches_; }

 private:
  void reloadModules(lua_State* L, const std::vector<std::string>& names);
  void reportError(lua_State* L, const std::string& message);

  SourceLayer& sources_;
  SourceWatcher& watcher_;
  Hook resourceHook_ = nullptr;
  int batches_ = 0;
};
