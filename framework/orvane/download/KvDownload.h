// Package updates for scripts: a storage directory inside the writable directory, a delegate and
// package URLs with their MD5 digests. startDownload asks for every package's size on a thread of its
// own (HEAD requests), reports the total, then hands the list to the background download task.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

class KvDownloadDelegateProtocl;

class KvDownload {
 public:
  struct KvPackageInfo {
    // Bytes; 0 until the size check sets it.
    uint32_t size = 0;
    // 32 lower-case hex digits.
    std::string md5;
  };

  KvDownload();
  // Stops and joins the size check, stops the delegate and destroys the download task.
  ~KvDownload();
  KvDownload(const KvDownload&) = delete;
  KvDownload& operator=(const KvDownload&) = delete;

  // Seconds to connect for the size requests (0: the task's own connect limit).
  void setConnectionTimeout(unsigned seconds) { m_connectionTimeout = seconds; }
  unsigned getConnectionTimeout() const { return m_connectionTimeout; }
  // Absolute, or relative to the writable directory; checked by startDownload.
  void setStoragePath(const char* path);
  const char* getStoragePath() const { return m_storagePath.c_str(); }
  // Stops the previous delegate; retains the new one before releasing the old.
  void setDelegate(KvDownloadDelegateProtocl* delegate);
  // False while started, or for a URL that is not http or https (one log line).
  bool addPackageUrl(const char* url, const char* md5);
  // Refused with onError(kCreateFile) and onComplete when the storage path leaves the writable
  // directory.
  void startDownload();
  void stopDownLoad();

 private:
  // Cancels the size requests in progress and waits for the size-check thread.
  void joinSizeCheck();
  void checkSizes();
  void prepare();
  // The storage path as an absolute directory inside the writable directory; empty when it is not.
  std::string resolvedStoragePath() const;

  std::atomic<unsigned> m_connectionTimeout{1};
  std::string m_storagePath;
  // What startDownload resolved it to; read by the size-check thread.
  std::string m_resolvedStoragePath;
  bool m_started = false;
  std::thread m_sizeCheck;
  std::atomic<bool> m_sizeCheckPending{false};
  std::atomic<bool> m_cancelSizeCheck{false};
  std::map<std::string, KvPackageInfo> m_packages;
  KvDownloadDelegateProtocl* m_delegate = nullptr;
  sem_t m_lock;
  unsigned m_shutdownHook = 0;
};
