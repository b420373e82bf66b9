// Skeleton files by armature name: a file is registered by path and read (with its sheets) when the
// first armature asks for it. The manager holds each skeleton as a shared_ptr<const ArmatureData>;
// removing a file drops only the manager's hold, so armatures already made keep theirs. Leans on
// FileUtils for reading (packages answer) and SpriteFrameCache for the sheets. Engine thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/armature/ArmatureData.h"

namespace engine {

class ArmatureDataManager {
 public:
  static ArmatureDataManager* getInstance();
  static void destroyInstance();

  // "chk/walk.ExportJson" -> "walk": the file's base name without its last extension.
  static std::string armatureNameOf(const std::string& path);

  // Registers the file under its armature name; adding it again changes nothing. False and a log
  // line for an empty name or a name another file already holds.
  bool addFile(const std::string& path);
  // Drops the file's registration and the manager's hold on its data.
  void removeFile(const std::string& path);
  bool isFileAdded(const std::string& path) const;

  // The skeleton, read on first use; null and one log line when no file holds the name or the
  // file is refused (the refusal stays until the file is removed and added again).
  std::shared_ptr<const ArmatureData> getArmatureData(const std::string& name);
  // The same, with the skeleton's sheets added to the sprite-frame cache (once per registration),
  // for drawing. Needs a GL context for the sheets' textures.
  std::shared_ptr<const ArmatureData> getArmatureDataForDrawing(const std::string& name);

 private:
  struct Entry {
    std::string path;
    std::shared_ptr<const ArmatureData> data;
    bool refused = false;
    bool sheetsLoaded = false;
  };
  Entry* readEntry(const std::string& name);

  std::map<std::string, Entry> entries_;
};

}  // namespace engine
