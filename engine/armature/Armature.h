// The skeletal armature node: one skeleton of the data manager, its bones as children sorted by z,
// each showing one display, and its animation player. Opacity and colour cascade to every display;
// a shader program set on the armature reaches every display, those set later too. Updates itself
// each frame while running. Leans on ArmatureDataManager, Bone, Skin, ArmatureAnimation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/armature/ArmatureAnimation.h"
#include "engine/armature/ArmatureData.h"
#include "engine/armature/Bone.h"
#include "engine/scene/NodeRGBA.h"

namespace engine {

class GLProgram;

class Armature : public NodeRGBA {
 public:
  // Null (the data manager logs why) when no added file holds the name or its file is refused.
  static Armature* create(const std::string& name);
  ~Armature() override;

  const std::string& getName() const { return data_->name; }
  // The skeleton this armature was made from; it stays while the armature lives.
  const std::shared_ptr<const ArmatureData>& getArmatureData() const { return data_; }
  ArmatureAnimation* getAnimation() const { return animation_; }
  // Null when the skeleton has no bone of that name.
  Bone* getBone(const std::string& name) const;
  // In skeleton order.
  const std::vector<Bone*>& getBones() const { return bones_; }

  void onEnter() override;
  void onExit() override;
  void update(float dt) override;
  void visit() override;

 private:
  friend class Bone;
  friend class ArmatureAnimation;
  Armature() = default;
  bool initWithName(const std::string& name);
  void displaysChanged() { displaysChanged_ = true; }
  // Parent bones' moves reach their children's cached inverses.
  void invalidateBoneTransforms();
  void syncProgram();

  std::shared_ptr<const ArmatureData> data_;
  std::vector<Bone*> bones_;  // retained
  ArmatureAnimation* animation_ = nullptr;  // retained
  GLProgram* appliedProgram_ = nullptr;  // retained: what the displays were last given
  bool displaysChanged_ = true;
};

}  // namespace engine
