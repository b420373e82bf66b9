/*
 * Builds a bone from its data, poses it and looks after its display nodes. Creation retains the
 * parent bone, applies the setup pose and makes a Skin for each named frame. displays_ has as many
 * slots as data_.displays, so one index serves both. Replacing a display notifies the armature,
 * while choosing which one is shown only switches visibility.
 */
#include "engine/armature/Bone.h"

#include "engine/armature/Armature.h"
#include "engine/armature/Skin.h"
#include "engine/base/Log.h"

namespace engine {

Bone* Bone::create(const BoneData& data, Bone* parentBone) {
  auto* bone = new Bone();
  if (!bone->initWithData(data, parentBone)) {
    delete bone;
    return nullptr;
  }
  bone->autorelease();
  return bone;
}

Bone::~Bone() {
  for (Node* display : displays_)
    if (display) display->release();
  if (parentBone_) parentBone_->release();
}

bool Bone::initWithData(const BoneData& data, Bone* parentBone) {
  if (!NodeRGBA::init()) return false;
  data_ = data;
  parentBone_ = parentBone;
  if (parentBone_) parentBone_->retain();
  setCascadeOpacityEnabled(true);
  setCascadeColorEnabled(true);
  setZOrder(data.z);
  resetPose();
  // The slots must exist before setDisplay fills them; one stays null when its frame name is empty
  // or finds no frame.
  displays_.assign(data_.displays.size(), nullptr);
  for (size_t i = 0; i < data_.displays.size(); ++i)
    if (!data_.displays[i].frame.empty())
      setDisplay(static_cast<int>(i), Skin::createWithSpriteFrameName(data_.displays[i].frame));
  // The displays were added hidden, because displayIndex_ was still -1; this shows the first one
  // if there is any.
  setDisplayIndex(displays_.empty() ? -1 : 0);
  return true;
}

bool Bone::setDisplay(int index, Node* display) {
  if (index < 0 || index >= getDisplayCount()) {
    log("Bone %s: no display %d (it has %d)", data_.name.c_str(), index, getDisplayCount());
    return false;
  }
  Node*& slot = displays_[static_cast<size_t>(index)];
  // Comes before the parent check, since the node already in the slot normally has this bone as
  // its parent.
  if (display == slot) return true;
  if (display && display->getParent()) {
    log("Bone %s: display %d already has a parent", data_.name.c_str(), index);
    return false;
  }
  if (slot) {
    // The node may have been taken out of the bone meanwhile, so it is removed only if still a
    // child; the slot's own reference is released either way.
    if (slot->getParent() == this) removeChild(slot, true);
    slot->release();
  }
  slot = display;
  if (display) {
    display->retain();
    const DisplayData& d = data_.displays[static_cast<size_t>(index)];
    display->setAnchorPoint(Point(0.5f, 0.5f));
    display->setPosition(d.x, d.y);
    display->setVisible(index == displayIndex_);
    addChild(display, 0, index);
  }
  displaysChanged();
  return true;
}

Node* Bone::getDisplay(int index) const {
  return index >= 0 && index < getDisplayCount() ? displays_[static_cast<size_t>(index)] : nullptr;
}

bool Bone::setDisplayIndex(int index) {
  if (index < -1 || index >= getDisplayCount()) {
    log("Bone %s: no display %d (it has %d)", data_.name.c_str(), index, getDisplayCount());
    return false;
  }
  displayIndex_ = index;
  for (size_t i = 0; i < displays_.size(); ++i)
    if (displays_[i]) displays_[i]->setVisible(static_cast<int>(i) == index);
  return true;
}

// Works from the setup pose each time, so repeated calls do not add up: setup x 10 with offset 5
// gives 15, and setup scale 2 with factor 0.5 gives 1.
void Bone::setAnimatedPose(float x, float y, float rotation, float scaleX, float scaleY) {
  setPosition(data_.x + x, data_.y + y);
  setRotation(data_.rotation + rotation);
  setScaleX(data_.scaleX * scaleX);
  setScaleY(data_.scaleY * scaleY);
}

// Applies the bone's own transform first, then its parent's, recursing until a bone without a
// parent bone.
AffineTransform Bone::nodeToParentTransform() const {
  const AffineTransform local = Node::nodeToParentTransform();
  return parentBone_ ? AffineTransformConcat(local, parentBone_->nodeToParentTransform()) : local;
}

// Does nothing while the bone is not yet in an armature, as during initWithData.
void Bone::displaysChanged() {
  if (auto* armature = dynamic_cast<Armature*>(getParent())) armature->displaysChanged();
}

}  // namespace engine
