/*
 * Builds a tree of bones from shared skeleton data, poses it through an animation player and
 * passes the node's shader program on to the displays. initWithName fills bones_ in skeleton
 * order, so an index into the data also picks the bone. Frame updates are scheduled in onEnter and
 * stopped in onExit, and visit syncs the program before the base class visits.
 */
#include "engine/armature/Armature.h"

#include "engine/armature/ArmatureDataManager.h"
#include "engine/gl/GLProgram.h"

namespace engine {

Armature* Armature::create(const std::string& name) {
  auto* armature = new Armature();
  if (!armature->initWithName(name)) {
    delete armature;
    return nullptr;
  }
  armature->autorelease();
  return armature;
}

Armature::~Armature() {
  // A player retained elsewhere can outlive the armature, so its back pointer is cleared before
  // the release. It is null when initWithName failed.
  if (animation_) {
    animation_->detach();
    animation_->release();
  }
  for (Bone* bone : bones_) bone->release();
  if (appliedProgram_) appliedProgram_->release();
}

bool Armature::initWithName(const std::string& name) {
  if (!NodeRGBA::init()) return false;
  data_ = ArmatureDataManager::getInstance()->getArmatureDataForDrawing(name);
  if (!data_) return false;
  setCascadeOpacityEnabled(true);
  setCascadeColorEnabled(true);
  for (const BoneData& boneData : data_->bones) {
    // The parser accepts only earlier bones as parents, so bones_ already holds the one at this
    // index.
    Bone* parent = boneData.parent >= 0 ? bones_[static_cast<size_t>(boneData.parent)] : nullptr;
    Bone* bone = Bone::create(boneData, parent);
    bone->retain();
    bones_.push_back(bone);
    addChild(bone, boneData.z);
  }
  animation_ = ArmatureAnimation::create(this);
  animation_->retain();
  return true;
}

Bone* Armature::getBone(const std::string& name) const {
  const int index = data_->boneIndex(name);
  return index >= 0 ? bones_[static_cast<size_t>(index)] : nullptr;
}

void Armature::onEnter() {
  NodeRGBA::onEnter();
  scheduleUpdate();
}

void Armature::onExit() {
  unscheduleUpdate();
  NodeRGBA::onExit();
}

void Armature::update(float dt) { animation_->update(dt); }

void Armature::visit() {
  syncProgram();
  NodeRGBA::visit();
}

void Armature::invalidateBoneTransforms() {
  for (Bone* bone : bones_) bone->invalidateTransform();
}

void Armature::syncProgram() {
  GLProgram* program = getShaderProgram();
  if (program == appliedProgram_ && !displaysChanged_) return;
  displaysChanged_ = false;
  // Until a program is set the displays keep their own.
  if (!program && !appliedProgram_) return;
  // Retain comes before release: when only the displays changed, both pointers are the same
  // object.
  if (program) program->retain();
  if (appliedProgram_) appliedProgram_->release();
  appliedProgram_ = program;
  for (Bone* bone : bones_)
    for (Node* display : bone->displays_)
      if (display) display->setShaderProgram(program);
}

}  // namespace engine
