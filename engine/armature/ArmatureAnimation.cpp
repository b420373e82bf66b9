/*
 * Advances a frame position with time and turns it into bone poses, opacities and displays. A play
 * selects the animation, resets the bones and poses them at frame 0; each update then moves the
 * position, wraps or stops it at the end, poses again and only then sends events. Listeners can
 * call back into the player, so update works from copies taken before the first event and uses
 * playSerial_ to notice a newer play.
 */
#include "engine/armature/ArmatureAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/armature/Armature.h"
#include "engine/base/Log.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"

namespace engine {

namespace {

// getCurrentMovementID returns a reference, so the empty name needs an object that lasts.
const std::string kNoAnimation;

float mix(float a, float b, float t) { return a + (b - a) * t; }

// The pose of one track at position: held before the first and after the last keyframe, linear
// between two. A track that sets displays shows the latest keyframe's, the setup one before it.
void poseTrack(const TrackData& track, double position, Bone* bone) {
  const auto& keys = track.keyframes;
  if (keys.empty()) return;
  // Finds the first keyframe strictly after position, so one exactly at position already counts as
  // reached. With keyframes at 0, 10 and 20, position 12.5 gives next = 2, a at 10, b at 20 and t
  // = 0.25.
  const auto after = std::upper_bound(keys.begin(), keys.end(), position,
                                      [](double p, const KeyframeData& k) { return p < k.at; });
  const size_t next = static_cast<size_t>(after - keys.begin());
  const KeyframeData& a = keys[next == 0 ? 0 : next - 1];
  const KeyframeData& b = next < keys.size() && next > 0 ? keys[next] : a;
  // Outside the keyframes a and b are the same one and t is 0, which holds the pose and avoids
  // dividing by zero. Between two, the divisor is positive because the parser insists on rising
  // positions.
  const float t = &a == &b ? 0.f : static_cast<float>((position - a.at) / (b.at - a.at));
  bone->setAnimatedPose(mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.rotation, b.rotation, t),
                        mix(a.scaleX, b.scaleX, t), mix(a.scaleY, b.scaleY, t));
  // Only a change passes down to the displays.
  const auto opacity = static_cast<unsigned char>(std::lround(mix(a.opacity, b.opacity, t)));
  // Keyframe opacities are parsed within 0 to 255, so the rounded mix fits the byte.
  if (opacity != bone->getOpacity()) bone->setOpacity(opacity);
  // A track without display keyframes leaves the bone's display as it is.
  if (!std::any_of(keys.begin(), keys.end(), [](const KeyframeData& k) { return k.hasDisplay; })) return;
  int display = bone->getDisplayCount() > 0 ? 0 : -1;  // the setup display until a keyframe sets one
  // Walks back from the latest keyframe reached, since those that only move the bone carry no
  // display. If the one at 0 sets display 1 and the one at 10 sets none, position 12 still shows
  // 1.
  for (size_t i = next; i > 0; --i) {
    if (keys[i - 1].hasDisplay) {
      display = keys[i - 1].display;
      break;
    }
  }
  if (display != bone->getDisplayIndex()) bone->setDisplayIndex(display);
}

}  // namespace

ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
  auto* animation = new ArmatureAnimation();
  animation->armature_ = armature;
  animation->autorelease();
  return animation;
}

bool ArmatureAnimation::play(const std::string& name) {
  if (!armature_) return false;
  const int index = armature_->getArmatureData()->animationIndex(name);
  if (index < 0) {
    log("ArmatureAnimation %s: no animation %s", armature_->getName().c_str(), name.c_str());
    return false;
  }
  return playByIndex(index);
}

bool ArmatureAnimation::playByIndex(int index) {
  if (!armature_) return false;
  const ArmatureData& data = *armature_->getArmatureData();
  if (index < 0 || index >= static_cast<int>(data.animations.size())) {
    log("ArmatureAnimation %s: no animation %d (it has %zu)", data.name.c_str(), index, data.animations.size());
    return false;
  }
  animation_ = &data.animations[static_cast<size_t>(index)];
  position_ = 0.0;
  playing_ = true;
  complete_ = false;
  startPending_ = true;
  // Lets update recognise a play made by a listener, even one of the same animation.
  ++playSerial_;
  // Bones without a track keep this setup pose until the next play.
  for (Bone* bone : armature_->getBones()) {
    bone->resetPose();
    bone->setOpacity(255);
  }
  applyPose();
  return true;
}

void ArmatureAnimation::setSpeedScale(float speedScale) {
  // Written as a negated comparison so that NaN, which fails every ordering test, is refused too.
  if (!(speedScale >= 0.f) || !std::isfinite(speedScale)) {
    log("ArmatureAnimation: speed scale %g refused", static_cast<double>(speedScale));
    return;
  }
  speedScale_ = speedScale;
}

int ArmatureAnimation::getMovementCount() const {
  return armature_ ? static_cast<int>(armature_->getArmatureData()->animations.size()) : 0;
}

const std::string& ArmatureAnimation::getCurrentMovementID() const {
  return animation_ ? animation_->name : kNoAnimation;
}

void ArmatureAnimation::update(float dt) {
  if (!armature_ || !animation_ || !playing_) return;
  const double frames = animation_->frames;
  // At 24 frames per second and scale 0.5, a dt of 0.25 advances 3 frames.
  double step = static_cast<double>(dt) * armature_->getArmatureData()->frameRate * speedScale_;
  // A negative, NaN or infinite step counts as none; fmod of an infinite position would yield NaN.
  if (!(step >= 0.0) || !std::isfinite(step)) step = 0.0;
  position_ += step;
  bool reachedEnd = false;
  if (position_ >= frames) {
    reachedEnd = true;
    if (animation_->loop) {
      // With 10 frames, 9.5 plus 1 wraps to 0.5. A step spanning several loops still reports a
      // single loop event.
      position_ = std::fmod(position_, frames);
    } else {
      // Stays inside [0, frames): a 10-frame one-shot ends at position 9.
      position_ = frames - 1.0;
      playing_ = false;
      complete_ = true;
    }
  }
  applyPose();

  // The listener may play, remove or release: hold both.
  retain();
  Armature* armature = armature_;
  armature->retain();
  const unsigned long serial = playSerial_;
  const std::string name = animation_->name;
  const bool loop = animation_->loop;
  if (startPending_) {
    // Cleared before sending, so a play made by the listener can set it again for its own start
    // event.
    startPending_ = false;
    send(kMovementEventStart, name);
  }
  // A play in the listener replaces this one; a removal ends the armature's events with its updates.
  if (reachedEnd && serial == playSerial_ && armature_ && armature_->isRunning())
    send(loop ? kMovementEventLoopComplete : kMovementEventComplete, name);
  // If this drops the last reference, the armature's destructor detaches and releases the player,
  // which stays alive through its own retain until the next line.
  armature->release();
  release();
}

void ArmatureAnimation::applyPose() {
  Armature* armature = armature_;
  for (const TrackData& track : animation_->tracks)
    poseTrack(track, position_, armature->getBones()[static_cast<size_t>(track.bone)]);
  // Runs once after all tracks are posed, because a moved parent affects bones that have no track
  // of their own.
  armature->invalidateBoneTransforms();
}

void ArmatureAnimation::send(MovementEventType type, const std::string& name) {
  // Copies: the listener may replace either while it runs.
  if (Listener listener = listener_) listener(armature_, type, name);
  // Tested after the native listener has returned, so a script handler it set or removed already
  // counts for this event.
  if (!armature_ || !scriptHandler_) return;
  LuaEngine* scripts = scriptHandler_.engine();
  const int handler = scriptHandler_.get();
  Armature* armature = armature_;
  scripts->getLuaStack()->callHandler(handler, [&](LuaStack& stack) {
    stack.pushObject(armature, "Armature");
    stack.pushInt(type);
    stack.pushString(name.c_str());
    return 3;
  });
}

}  // namespace engine
