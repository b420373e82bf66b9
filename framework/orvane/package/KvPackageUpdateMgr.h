// The patch merger: copies every member of the queued patch packages into the base packages they name
// (a member "extend/a.lua" goes to the base keyed "extend" as "a.lua") on a worker thread of its own,
// and advances each base's sub version. Reports go to a patch delegate from the worker thread.
//
// A merge killed at any moment leaves each base as it was before the patch being applied or with that
// patch fully applied: bases are written append-only, so a patch's new members and tables land past
// everything the base's header points at, and the header that switches to them is written last (after
// a sync, so the storage itself sees that order), once per base and patch. Repeating the merge then
// completes it.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/orvane/net/KvExecutionThreadService.h"

namespace zp {
class IPackage;
}
class KvPackgePatchDelegate;

class KvPackageUpdateMgr : public KvExecutionThreadService {
 public:
  static KvPackageUpdateMgr* instance();
  // Stops the worker, closes every package, releases the delegate and destroys the singleton.
  static void fini();

  // The previous delegate, unless it is the new one, gets stop(); it is released and the new one retained.
  void setDelegate(KvPackgePatchDelegate* delegate);
  // Queues a patch package; one that cannot be opened fails the whole merge (nothing is applied).
  void addPatch(const std::string& path);
  // Registers a base package under the path's file name without extension; a missing file is created
  // empty. False when the path has no "/" or the key is taken.
  bool addBasePackage(const std::string& path);
  // Starts the worker unless a merge is running; the worker merges once and then ends.
  int startUpdate();
  void closeFileIO();
  void clearAll();

  // The worker's one pass: the merge, at whose end the worker marks itself shut down.
  bool doRun() override;

 private:
  struct Base {
    zp::IPackage* package;
    std::string path;
  };

  KvPackageUpdateMgr();
  ~KvPackageUpdateMgr() override;

  void performUpdate();
  // Copies member `index` of the patch into its base; false (after one log line) when it was skipped.
  bool mergeMember(zp::IPackage* patch, uint32_t index, std::vector<std::string>& failedBases);
  // Throws away the changes made to a base for the current patch and opens it again as it is on disk.
  void reopenBase(const std::string& key);
  void reportProgress();
  void reportError();
  void reportSuccess();

  std::map<std::string, Base> m_basePackages;
  std::vector<zp::IPackage*> m_patches;
  std::vector<std::string> m_unopenedPatches;
  int m_totalFiles = 0;
  int m_processedFiles = 0;
  std::mutex m_delegateMutex;
  KvPackgePatchDelegate* m_delegate = nullptr;
};
