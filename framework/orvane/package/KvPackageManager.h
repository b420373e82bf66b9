// The package manager: keeps the mounted .zpk packages and answers the engine's file requests from
// them (first mounted wins), as the engine's registered FileLoader. Leans on the zp library and the
// engine's file utilities; one mutex serialises loader calls and mount changes across threads.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/FileLoader.h"
#include "framework/orvane/package/KvPackageVersion.h"

namespace zp {
class IPackage;
}
class KvPackgePatchDelegate;

class KvPackageManager : public engine::FileLoader {
 public:
  // Created on the first call, which registers it as the engine's file loader.
  static KvPackageManager* Instance();

  int getFileLength(const char* name) override;
  // content length + 1 bytes from new[], the last one zero; null when no mounted package can read it whole.
  unsigned char* getFileData(const char* name, long* size) override;
  bool isFileExist(const std::string& name) override;
  ~KvPackageManager() override;
  virtual bool canLoad();

  void setResourcePath(const std::string& path);
  // Mounts writable directory + resource path + name read-write; all zero when it cannot be mounted.
  KvPackageVersion addPackageName(const std::string& name);
  void releaseLoadPackage();
  // At most the first 127 bytes of the file, up to its first zero byte; empty when absent.
  std::string getFileStringContent(const std::string& name);

  // Patch merging (KvPackageUpdateMgr): the delegate that receives its reports.
  void setPackageDelegateProtocl(KvPackgePatchDelegate* delegate);
  // Queues the patch package writable directory + name.
  void mergePackage(const std::string& name);
  // Hands every mounted package to the merger, unmounts them all and starts the merge worker.
  void startMerge();
  // Ends the merge: destroys the merger.
  void completePackage();

 private:
  KvPackageManager();
  KvPackageManager(const KvPackageManager&) = delete;
  KvPackageManager& operator=(const KvPackageManager&) = delete;

  std::mutex mutex_;
  std::string resourcePath_;
  std::vector<std::string> packagePaths_;
  std::vector<zp::IPackage*> packages_;
};
