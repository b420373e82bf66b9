// chargen: character art for the sample and tests. `sheet` packs pictures into a sprite sheet,
// `dump` prints what the armature data manager reads from a skeleton file.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/armature/ArmatureDataManager.h"
#include "engine/base/Log.h"
#include "tools/chargen/SheetPacker.h"

namespace {

// Returns 2, which sets a wrong command line apart from the 1 of a command that failed.
int usage() {
  std::fprintf(stderr,
               "usage: chargen sheet OUT.plist IMAGE.png...   pack the pictures into OUT.png and OUT.plist\n"
               "       chargen dump FILE.ExportJson           print the skeleton's armature, bones and animations\n");
  return 2;
}

int sheet(const std::string& plist, const std::vector<std::string>& images) {
  std::string error;
  if (!chargen::packSheet(plist, images, &error)) {
    std::fprintf(stderr, "chargen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// The manager keys its data by a name derived from the path, so the lookup after addFile has to
// use armatureNameOf. Failures here return 1 and print nothing themselves.
int dump(const std::string& path) {
  engine::ArmatureDataManager* manager = engine::ArmatureDataManager::getInstance();
  if (!manager->addFile(path)) return 1;
  const auto data = manager->getArmatureData(engine::ArmatureDataManager::armatureNameOf(path));
  if (!data) return 1;
  std::printf("armature %s bones %zu animations %zu frameRate %g\n", data->name.c_str(), data->bones.size(),
              data->animations.size(), static_cast<double>(data->frameRate));
  // parent is an index into the same bones vector; a negative one marks a bone without a parent,
  // printed as "-".
  for (const engine::BoneData& bone : data->bones)
    std::printf("bone %s parent %s displays %zu\n", bone.name.c_str(),
                bone.parent < 0 ? "-" : data->bones[static_cast<size_t>(bone.parent)].name.c_str(),
                bone.displays.size());
  for (size_t i = 0; i < data->animations.size(); ++i) {
    const engine::AnimationData& a = data->animations[i];
    std::printf("animation %zu %s frames %d loop %d\n", i, a.name.c_str(), a.frames, a.loop ? 1 : 0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is left out, so args[0] is the command.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // sheet needs the output and at least one picture, while dump takes exactly one file; other
  // counts fall through to the usage text.
  if (args.size() >= 3 && args[0] == "sheet") return sheet(args[1], {args.begin() + 2, args.end()});
  if (args.size() == 2 && args[0] == "dump") return dump(args[1]);
  return usage();
}
