// One fuzz input for the skeleton reader: the bytes as a .ExportJson file. A refused file must say
// why; a kept one must hold every limit and reference the reader promises, which playback relies
// on. Shared by the fuzz target, its seed writer and the test that replays its corpus.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/armature/ArmatureData.h"

namespace skeletonfuzz {

inline void check(bool holds) {
  if (!holds) std::abort();
}

inline void runInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto skeleton = engine::ArmatureData::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &error);
  check(!skeleton == !error.empty());
  if (!skeleton) return;
  using engine::ArmatureData;
  check(skeleton->frameRate > 0 && std::isfinite(skeleton->frameRate));
  check(skeleton->bones.size() <= ArmatureData::kMaxBones);
  check(skeleton->animations.size() <= ArmatureData::kMaxAnimations);
  size_t displays = 0;
  for (size_t i = 0; i < skeleton->bones.size(); ++i) {
    const engine::BoneData& bone = skeleton->bones[i];
    check(bone.parent >= -1 && bone.parent < static_cast<int>(i));
    displays += bone.displays.size();
  }
  check(displays <= ArmatureData::kMaxDisplays);
  for (const engine::AnimationData& a : skeleton->animations) {
    check(a.frames >= 1 && a.frames <= ArmatureData::kMaxFrames);
    for (const engine::TrackData& t : a.tracks) {
      check(t.bone >= 0 && t.bone < static_cast<int>(skeleton->bones.size()));
      check(t.keyframes.size() <= ArmatureData::kMaxKeyframes);
      const int displayCount = static_cast<int>(skeleton->bones[static_cast<size_t>(t.bone)].displays.size());
      double previous = -1;
      for (const engine::KeyframeData& k : t.keyframes) {
        check(k.at > previous && k.at < a.frames);
        check(k.opacity >= 0 && k.opacity <= 255);
        check(!k.hasDisplay || (k.display >= -1 && k.display < displayCount));
        previous = k.at;
      }
    }
  }
}

// Skeletons that read: the smallest, one with a parent chain, sheets, displays and tracks of every field.
inline std::vector<std::string> seeds() {
  return {
      R"({"skeleton": 1, "bones": []})",
      R"({"skeleton": 1, "frameRate": 16, "bones": [{"name": "body", "x": 0, "y": 24, "displays": [{"frame": "7_1_00000.png", "x": 0}]}],
          "animations": [{"name": "up", "frames": 2, "loop": true, "tracks": {"body": [{"at": 0, "display": 0}, {"at": 1, "display": -1, "y": 2}]}}]})",
      R"({"skeleton": 1, "frameRate": 12.5, "sheets": ["parts.plist", "more.plist"],
          "bones": [{"name": "hip", "z": -1}, {"name": "leg", "parent": "hip", "rotation": -30, "scaleX": 1.5, "scaleY": 0.5, "z": 2,
                     "displays": [{"frame": "leg.png", "x": -3, "y": 4.5}, {"frame": ""}]},
                    {"name": "foot", "parent": "leg", "displays": [{"frame": "foot.png"}]}],
          "animations": [{"name": "kick", "frames": 10, "loop": false, "tracks": {
             "leg": [{"at": 0, "rotation": 0, "opacity": 255}, {"at": 4.5, "rotation": 90, "scaleX": 2, "opacity": 0, "display": 1}],
             "foot": [{"at": 9, "x": 1, "y": -1, "scaleY": 3}]}},
                         {"name": "rest", "frames": 100000}]})",
  };
}

}  // namespace skeletonfuzz
