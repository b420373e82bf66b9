// A skeleton as read from its .ExportJson file (format in engine/armature/README.md): bones in setup
// pose with their displays, and animations as keyframe tracks per bone. Immutable once read and shared
// (std::shared_ptr<const ArmatureData>) by the data manager and every armature made from it. Reading
// checks every type and limit; skeletons come from downloads, so a bad file is refused whole.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

struct DisplayData {
  std::string frame;  // sprite frame name; empty: the display shows nothing
  float x = 0.f;
  float y = 0.f;
};

struct BoneData {
  std::string name;
  int parent = -1;  // index of an earlier bone, -1 for none
  float x = 0.f;
  float y = 0.f;
  float rotation = 0.f;  // degrees, clockwise
  float scaleX = 1.f;
  float scaleY = 1.f;
  int z = 0;
  std::vector<DisplayData> displays;
};

// A keyframe's values: offsets added to and scales multiplying the setup pose.
struct KeyframeData {
  double at = 0.0;
  float x = 0.f;
  float y = 0.f;
  float rotation = 0.f;
  float scaleX = 1.f;
  float scaleY = 1.f;
  float opacity = 255.f;
  bool hasDisplay = false;
  int display = -1;
};

struct TrackData {
  int bone = 0;
  std::vector<KeyframeData> keyframes;  // at rising strictly
};

struct AnimationData {
  std::string name;
  int frames = 1;
  bool loop = false;
  std::vector<TrackData> tracks;
};

struct ArmatureData {
  static constexpr size_t kMaxFileBytes = 4u * 1024u * 1024u;
  static constexpr size_t kMaxBones = 256;
  static constexpr size_t kMaxDisplays = 1024;  // all bones together
  static constexpr size_t kMaxAnimations = 256;
  static constexpr size_t kMaxKeyframes = 4096;  // per track
  static constexpr int kMaxFrames = 100000;

  // The skeleton in bytes, named name; null with the reason in *error when it is refused.
  static std::shared_ptr<const ArmatureData> parse(const std::string& bytes, const std::string& name,
                                                   std::string* error);

  int boneIndex(const std::string& boneName) const;
  int animationIndex(const std::string& animationName) const;

  std::string name;
  float frameRate = 24.f;
  std::vector<std::string> sheets;  // plain file names beside the skeleton
  std::vector<BoneData> bones;
  std::vector<AnimationData> animations;
};

}  // namespace engine
