// Playback of an armature's animations. A play restarts at frame 0 and shows that pose at once; each
// update of the running armature advances dt x frameRate x speed scale frames and poses the bones,
// tweening between keyframes. Movement events go out from updates only, never from a play, with the
// armature held, so a listener may play again, remove the armature or release it.
#pragma once

#include <functional>
#include <string>

#include "engine/armature/ArmatureData.h"
#include "engine/base/Object.h"
#include "engine/script/ScriptHandler.h"

namespace engine {

class Armature;

enum MovementEventType {
  kMovementEventStart = 0,         // the first update after a play
  kMovementEventComplete = 1,      // a one-shot reached its end and holds its last frame
  kMovementEventLoopComplete = 2,  // a loop reached its end (and wrapped) in this update
};

class ArmatureAnimation : public Object {
 public:
  using Listener = std::function<void(Armature* armature, MovementEventType type, const std::string& name)>;

  // Made by its armature, which owns it; the armature's pointer goes when the armature does.
  static ArmatureAnimation* create(Armature* armature);

  // False and a log line for an unknown name or index (what plays goes on).
  bool play(const std::string& name);
  bool playByIndex(int index);
  // Kept across plays. A negative or non-finite scale is refused (log line).
  void setSpeedScale(float speedScale);
  float getSpeedScale() const { return speedScale_; }

  int getMovementCount() const;
  // The animation played last; empty before the first play.
  const std::string& getCurrentMovementID() const;
  // The position in frames, in [0, frames).
  double getCurrentFrame() const { return position_; }
  bool isPlaying() const { return playing_; }
  bool isComplete() const { return complete_; }

  // Told (armature, type, animation name) about each movement event: the native listener first, then
  // the script handler (a Lua function of (armature, type, name)).
  void setMovementEventListener(Listener listener) { listener_ = std::move(listener); }
  void setMovementEventHandler(ScriptHandler handler) { scriptHandler_ = std::move(handler); }
  void unregisterMovementEventHandler() { scriptHandler_.reset(); }

  // Called by the armature each scheduled frame.
  void update(float dt) override;

 private:
  friend class Armature;
  ArmatureAnimation() = default;
  void detach() { armature_ = nullptr; }
  void applyPose();
  void send(MovementEventType type, const std::string& name);

  Armature* armature_ = nullptr;  // owner, not retained
  const AnimationData* animation_ = nullptr;  // inside the armature's data
  double position_ = 0.0;
  float speedScale_ = 1.f;
  bool playing_ = false;
  bool complete_ = false;
  bool startPending_ = false;
  unsigned long playSerial_ = 0;
  Listener listener_;
  ScriptHandler scriptHandler_;
};

}  // namespace engine
