// A movement notice offered to scripts: a map position and the begin-go and begin-stop flags,
// which start false; no native code sets them.
#pragma once

class KvSpriteMovementEvent {
 public:
  KvSpriteMovementEvent() = default;
  KvSpriteMovementEvent(int mapX, int mapY);

  int getMapX() const;
  int getMapY() const;
  bool isBeginGo() const;
  bool isBeginStop() const;

 private:
  int m_mapX = 0;
  int m_mapY = 0;
  bool m_beginGo = false;
  bool m_beginStop = false;
};
