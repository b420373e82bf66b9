// The desktop host's source directories: loose files laid out as inside a package, consulted
// before the mounted packages so a game runs from its sources without packing. Names are resolved
// inside each directory (".." and links may not lead out of it); what no directory holds goes to
// the loader below (the package manager). Desktop only; engine thread and loader threads alike.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/FileLoader.h"

class SourceLayer : public engine::FileLoader {
 public:
  SourceLayer(std::vector<std::string> directories, engine::FileLoader* below);

  int getFileLength(const char* name) override;
  unsigned char* getFileData(const char* name, long* size) override;
  bool isFileExist(const std::string& name) override;

  // The file a name stands for in the first directory that holds it; empty when none does or the
  // name leads out of its directory.
  std::string resolve(const std::string& name) const;
  // The name a file of one of the directories has inside the game ("loginScript/ui/a.lua"); empty
  // for a file outside them.
  std::string nameOf(const std::string& file) const;
  const std::vector<std::string>& directories() const { return directories_; }
  engine::FileLoader* below() const { return below_; }

 private:
  std::vector<std::string> directories_;  // absolute, resolved, ending in "/"
  engine::FileLoader* below_;
};
