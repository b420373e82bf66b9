// What a joystick's owner hears: a direction every frame while held, the end at release (native
// only; not owned by the joystick).
#pragma once

class KvJoyRocker;

class KvJoyRockerDelegate {
 public:
  virtual ~KvJoyRockerDelegate() = default;
  virtual void rockerDirection(KvJoyRocker* joystick, int direction) = 0;
  virtual void rockerFinish(KvJoyRocker* joystick) = 0;
};
