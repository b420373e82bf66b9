// Downloads a list of package files one after the other on a worker of its own (libcurl's multi
// interface), checks each against its MD5 digest and reports every step to the download delegate.
// A file already on disk with the right digest is reported without a transfer. Each download goes to
// a temporary name beside its target and replaces it only once its digest matched, so a failed or
// cut download never touches the package already there.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

#include "framework/orvane/download/KvDownload.h"
#include "framework/orvane/net/KvExecutionThreadService.h"

class KvDownloadDelegateProtocl;

class CBackgroundDownLoadTask : public KvExecutionThreadService {
 public:
  static CBackgroundDownLoadTask* instance();
  // Stops the worker, then destroys the task and releases the delegate. Not from the worker.
  static void fini();

  // Limits of every transfer and size request: connect time-out, and a transfer slower than
  // lowSpeedBytes per second for lowSpeedSeconds ends with an error (a stalled server never hangs it).
  static void setTransferLimits(long connectSeconds, long lowSpeedBytes, long lowSpeedSeconds);
  // Applies the limits, the allowed schemes (http, https) and peer verification to a handle.
  static void applyTransferLimits(CURL* handle);

  void setStoragePath(const std::string& path) { m_storagePath = path; }
  const std::string& getStoragePath() const { return m_storagePath; }
  // Only while not running: swaps the given map with the task's own.
  void addDownloadUrl(std::map<std::string, KvDownload::KvPackageInfo>& packages);
  // Retains the new delegate, then releases the previous one.
  void setDelegate(KvDownloadDelegateProtocl* delegate);

  bool checkMD5(const std::string& path, const std::string& expected);
  // Closes the output file if one is open; false when closing it lost data.
  bool closeDownWriter();
  // After a stop (not running): drops the transfer in progress and its temporary file; the package
  // stays in the map.
  void abortTransfer();
  // KiB per second of the last transfer.
  double getSpeed() const { return m_speed.load(); }

  bool doRun() override;
  void multiDownloading();
  void onComplete(CURLcode code);
  // From the progress callback: the transfer's average speed to the task and the delegate.
  void speedDelegate();

  // libcurl's write callback: appends to the output file; a failed write ends the transfer.
  static size_t onWriteData(char* data, size_t size, size_t count, void* task);

 protected:
  void wakeUp() override;

 private:
  CBackgroundDownLoadTask();
  ~CBackgroundDownLoadTask() override;

  void startNextPackage();
  // True when a transfer has been set up for the URL.
  bool prepareLocalFile(const std::string& url, const KvDownload::KvPackageInfo& info);
  bool setupTransfer(const std::string& url);
  std::string targetPath() const { return m_storagePath + "/" + m_currentName; }
  std::string temporaryPath() const { return targetPath() + ".part"; }

  std::map<std::string, KvDownload::KvPackageInfo> m_packages;
  std::string m_storagePath;
  bool m_downloading = false;
  CURL* m_transfer = nullptr;
  CURLM* m_multi = nullptr;
  std::string m_currentName;
  std::string m_currentUrl;
  KvDownload::KvPackageInfo m_currentInfo;
  std::atomic<double> m_speed{0};

  static CBackgroundDownLoadTask* s_instance;
  static KvDownloadDelegateProtocl* s_delegate;
  static FILE* s_downWriter;
  static std::atomic<long> s_connectSeconds;
  static std::atomic<long> s_lowSpeedBytes;
  static std::atomic<long> s_lowSpeedSeconds;
};
