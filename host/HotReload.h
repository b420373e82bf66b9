// Edit and see, on the desktop host: at a frame boundary after the sources settle, every loaded
// module whose file changed runs again and its table is updated in place (functions replaced,
// other values kept), so closures and handlers that hold the table call the new code; a module
// that fails keeps its old version, the error going to the log and kvhost.reloadErrors. Then
// kvhost.onReload(changed) runs if the game defined it. A changed picture is read again into its
// cached texture (sprites keep the texture object and show the new pixels); a changed sheet that
// is loaded loads its frames again. Engine thread only.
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
  HotReload(SourceLayer& sources, SourceWatcher& watcher) : sources_(sources), watcher_(watcher) {}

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
  int batches_ = 0;
};
