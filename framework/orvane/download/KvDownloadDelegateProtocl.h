// Receiver of the download reports: the background task calls the report operations on its worker
// and the size check on its own thread; the byte count and speed are single atomic values that the
// engine thread reads while the transfer runs. The base class ignores every report.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/base/Object.h"

enum ErrorCode { kCreateFile = 0, kNetwork = 1, kNoNewVersion = 2, kUncompress = 3 };

class KvDownloadDelegateProtocl : public engine::Object {
 public:
  virtual void onError(ErrorCode code);
  virtual void onSuccess(const char* name, unsigned size);
  virtual void onComplete();
  virtual void onFilesize(const char* name, unsigned size);
  virtual void onAllFilesSize(unsigned total);
  virtual void sendLuaDelegate(float dt);
  virtual void stop();
  virtual void start();

  // KiB per second of the current transfer.
  double getSpeed() const { return m_speed.load(); }
  void setSpeed(double speed) { m_speed.store(speed); }
  // Bytes received for the current file.
  uint32_t getDownloadedSize() const { return m_downloaded.load(); }
  void setDownloadedSize(uint32_t size) { m_downloaded.store(size); }
  void addDownloadedSize(uint32_t size) { m_downloaded.fetch_add(size); }

 private:
  std::atomic<double> m_speed{0};
  std::atomic<uint32_t> m_downloaded{0};
};
