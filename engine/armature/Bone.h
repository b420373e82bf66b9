// One bone of an armature: a node placed by its setup pose and the animated pose on top of it,
// composed with its parent bone's, and holding the bone's displays as children, at most one shown.
// Bones are flat children of their armature (so they sort by z across the whole skeleton); the
// parent chain lives in the transform instead of the node tree.
#pragma once

#include <string>
#include <vector>

#include "engine/armature/ArmatureData.h"
#include "engine/scene/NodeRGBA.h"

namespace engine {

class Armature;

class Bone : public NodeRGBA {
 public:
  // The bone in setup pose with a display made for each of its frames (null where none reads).
  static Bone* create(const BoneData& data, Bone* parentBone);
  ~Bone() override;

  const std::string& getName() const { return data_.name; }
  Bone* getParentBone() const { return parentBone_; }

  // The skeleton's number of displays for this bone: the valid display indices.
  int getDisplayCount() const { return static_cast<int>(data_.displays.size()); }
  // Puts node (null: nothing) as display index, centred on the bone's origin plus the display's
  // offset; the node it replaces leaves. False and a log line for an index out of range or a node
  // that already has a parent.
  bool setDisplay(int index, Node* display);
  Node* getDisplay(int index) const;
  // Shows that display alone; -1 hides them all. False and a log line for any other index.
  bool setDisplayIndex(int index);
  int getDisplayIndex() const { return displayIndex_; }

  // The pose an animation gives: offsets added to the setup pose, scales multiplying it.
  void setAnimatedPose(float x, float y, float rotation, float scaleX, float scaleY);
  void resetPose() { setAnimatedPose(0.f, 0.f, 0.f, 1.f, 1.f); }

  // Into the armature's space, through the parent bones.
  AffineTransform nodeToParentTransform() const override;

 private:
  friend class Armature;
  Bone() = default;
  bool initWithData(const BoneData& data, Bone* parentBone);
  // A parent bone moved: the cached inverse no longer holds.
  void invalidateTransform() { markTransformDirty(); }
  void displaysChanged();

  BoneData data_;
  Bone* parentBone_ = nullptr;  // retained
  // One per data display, null where empty; retained, so a script that takes one out of the bone
  // leaves no dangling entry.
  std::vector<Node*> displays_;
  int displayIndex_ = -1;
};

}  // namespace engine
