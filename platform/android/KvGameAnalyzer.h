// A script-visible game-event logger whose one operation has no effect on this platform.
#pragma once

class KvGameAnalyzer {
 public:
  void logGameEvent(int id, const char* text);
};
