// Receiver of the patch merger's reports. The reports arrive on the merge worker thread; this base
// ignores them all.
#pragma once

#include "engine/base/Object.h"

// Patch events as a script delegate hands them to its handler.
enum { eOnPatchProgress = 0, eOnError = 1, eOnSuccess = 2 };

class KvPackgePatchDelegate : public engine::Object {
 public:
  virtual void onPatchProgress(int processed, int total);
  virtual void onPatchError(int code);
  virtual void onSuccess();
  // The merger no longer reports to this delegate.
  virtual void stop();
};
