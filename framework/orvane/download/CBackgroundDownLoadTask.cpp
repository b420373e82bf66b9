/*
 * Fetches a map of package URLs one at a time, with a single curl easy handle driven through a
 * multi handle. Each doRun call does one step: it carries on the current transfer, prepares the
 * next package, or reports the end once the map is empty. A package passes through
 * prepareLocalFile, setupTransfer, multiDownloading and onComplete, and leaves the map whether it
 * succeeds or fails. The write callback reaches the delegate and the output file through static
 * members. No lock guards the map, the paths or the current package, so they may be changed from
 * outside only while the worker is stopped.
 */
#include "framework/orvane/download/CBackgroundDownLoadTask.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "engine/base/Log.h"
#include "engine/network/TlsTrust.h"
#include "framework/orvane/download/KvDownloadDelegateProtocl.h"
#include "framework/orvane/download/MD5_CTX.h"
#include "framework/orvane/package/KvPackageManager.h"
#include "framework/orvane/utils/Path.h"

CBackgroundDownLoadTask* CBackgroundDownLoadTask::s_instance = nullptr;
KvDownloadDelegateProtocl* CBackgroundDownLoadTask::s_delegate = nullptr;
FILE* CBackgroundDownLoadTask::s_downWriter = nullptr;
std::atomic<long> CBackgroundDownLoadTask::s_connectSeconds{10};
std::atomic<long> CBackgroundDownLoadTask::s_lowSpeedBytes{1};
std::atomic<long> CBackgroundDownLoadTask::s_lowSpeedSeconds{30};

namespace {

// Query strings may carry session data; logs keep only the address.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

// A name taken from a URL must stay a plain file of the storage directory.
bool isPlainFileName(const std::string& name) {
  // For example "a.zip" passes, while an empty name, ".." and "a/b" are refused, so targetPath()
  // cannot name a place outside the storage directory.
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

long fileSize(const std::string& path) {
  struct stat info;
  // -1 stands for a missing path or anything but a regular file, which keeps it apart from the 0
  // of an empty file.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<long>(info.st_size);
}

// Copies a whole file through a temporary name, so the destination is either the full copy or untouched.
bool copyFile(const std::string& from, const std::string& to) {
  const std::string temporary = to + ".part";
  {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Inserting an empty stream buffer sets the fail bit, so an empty source ends as a failed
    // copy; the caller passes only files larger than 0 bytes. Closing before the test below brings
    // out errors of the last flush as well.
    out << in.rdbuf();
    out.close();
    if (!out || in.bad()) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), to.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// libcurl calls this while a transfer is in progress; 0 lets it go on, a result such as 1 would
// abort it.
int getProgressValue(void* task, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  static_cast<CBackgroundDownLoadTask*>(task)->speedDelegate();
  return 0;
}

// The download manager's size-check thread and the engine thread both reach the singleton.
std::mutex s_instanceMutex;

}  // namespace

CBackgroundDownLoadTask* CBackgroundDownLoadTask::instance() {
  std::lock_guard<std::mutex> lock(s_instanceMutex);
  if (!s_instance) s_instance = new CBackgroundDownLoadTask();
  return s_instance;
}

void CBackgroundDownLoadTask::fini() {
  std::lock_guard<std::mutex> lock(s_instanceMutex);
  if (s_instance) {
    // The worker stops before anything is freed, since it uses the curl handles, the map and
    // s_delegate.
    s_instance->shutDown();
    delete s_instance;
    s_instance = nullptr;
  }
  if (s_delegate) {
    s_delegate->release();
    s_delegate = nullptr;
  }
}

CBackgroundDownLoadTask::CBackgroundDownLoadTask() : m_transfer(curl_easy_init()), m_multi(curl_multi_init()) {}

CBackgroundDownLoadTask::~CBackgroundDownLoadTask() {
  if (m_downloading) {
    // The easy handle has to leave the multi handle before either of them is cleaned up.
    curl_multi_remove_handle(m_multi, m_transfer);
    closeDownWriter();
    std::remove(temporaryPath().c_str());
  }
  closeDownWriter();
  curl_multi_cleanup(m_multi);
  curl_easy_cleanup(m_transfer);
}

// The values are read when a handle is set up, so a transfer already under way keeps its old
// limits. With the defaults, connecting may take 10 seconds, and less than 1 byte per second over
// 30 seconds ends the transfer.
void CBackgroundDownLoadTask::setTransferLimits(long connectSeconds, long lowSpeedBytes, long lowSpeedSeconds) {
  s_connectSeconds = connectSeconds;
  s_lowSpeedBytes = lowSpeedBytes;
  s_lowSpeedSeconds = lowSpeedSeconds;
}

// Has to follow curl_easy_reset, which clears these options. KvDownload::checkSizes applies it to
// its size requests too.
void CBackgroundDownLoadTask::applyTransferLimits(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  engine::TlsTrust::apply(handle);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, s_connectSeconds.load());
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, s_lowSpeedBytes.load());
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, s_lowSpeedSeconds.load());
}

void CBackgroundDownLoadTask::addDownloadUrl(std::map<std::string, KvDownload::KvPackageInfo>& packages) {
  if (!KV_CHECK(!isRunning())) return;
  // The swap serves both directions: KvDownload::prepare hands its list over, and
  // KvDownload::stopDownLoad passes an empty map to get the unfinished packages back.
  m_packages.swap(packages);
}

void CBackgroundDownLoadTask::setDelegate(KvDownloadDelegateProtocl* delegate) {
  // Retaining first keeps the object alive when the same delegate is set again.
  if (delegate) delegate->retain();
  if (s_delegate) s_delegate->release();
  s_delegate = delegate;
}

bool CBackgroundDownLoadTask::closeDownWriter() {
  if (!s_downWriter) return true;
  // fclose writes out what stdio still buffers, so a full disk may show up only here.
  const bool closed = std::fclose(s_downWriter) == 0;
  s_downWriter = nullptr;
  return closed;
}

bool CBackgroundDownLoadTask::doRun() {
  if (!isRunning()) return false;
  // The current package stays in the map until onComplete, so this test comes before
  // startNextPackage, which would otherwise take the same first entry again.
  if (m_downloading) {
    multiDownloading();
    return true;
  }
  if (m_packages.empty()) {
    if (s_delegate) s_delegate->onComplete();
    finishFromWorker();
    return false;
  }
  startNextPackage();
  return true;
}

// Ends the curl_multi_poll in multiDownloading early, so a stop need not wait out its time-out of
// up to almost 2 seconds. A wake-up sent before the poll makes that poll return at once.
void CBackgroundDownLoadTask::wakeUp() { curl_multi_wakeup(m_multi); }

void CBackgroundDownLoadTask::abortTransfer() {
  if (!KV_CHECK(!isRunning()) || !m_downloading) return;
  curl_multi_remove_handle(m_multi, m_transfer);
  closeDownWriter();
  // With the partial file gone and the package still in the map, a later start fetches it again
  // from byte 0, so the byte count goes back to 0 too.
  std::remove(temporaryPath().c_str());
  if (s_delegate) s_delegate->setDownloadedSize(0);
  m_downloading = false;
}

void CBackgroundDownLoadTask::startNextPackage() {
  m_downloading = true;
  m_currentUrl = m_packages.begin()->first;
  m_currentInfo = m_packages.begin()->second;
  if (prepareLocalFile(m_currentUrl, m_currentInfo)) {
    // A transfer that cannot start ends as a failed one; otherwise the worker would wait for it forever.
    if (!setupTransfer(m_currentUrl)) {
      engine::log("CBackgroundDownLoadTask cannot start the transfer");
      onComplete(CURLE_FAILED_INIT);
    }
  } else {
    // Either the file was already right, its name was refused or the output could not be opened.
    // The delegate has been told by now, and the package is not tried again.
    m_downloading = false;
    m_packages.erase(m_currentUrl);
  }
}

bool CBackgroundDownLoadTask::prepareLocalFile(const std::string& url, const KvDownload::KvPackageInfo& info) {
  // The query and fragment are no part of the name (and may carry session data).
  const std::string address = withoutQuery(url);
  const size_t slash = address.rfind('/');
  // For example "host/p/a.zip?k=1" gives the address "host/p/a.zip" and the name "a.zip". An
  // address ending in a slash gives an empty name, which is refused below.
  m_currentName = slash == std::string::npos ? std::string() : address.substr(slash + 1);
  if (!isPlainFileName(m_currentName)) {
    engine::log("CBackgroundDownLoadTask refuses the file name of %s", address.c_str());
    if (s_delegate) s_delegate->onError(kCreateFile);
    return false;
  }
  const std::string path = targetPath();
  // A download folder starts from the copy that shipped beside it.
  if (fileSize(path) <= 0 && Path::GetFileName(m_storagePath) == "download") {
    const std::string shipped = Path::GetDirectoryName(m_storagePath) + "/" + m_currentName;
    // A failed copy is no error: the digest check below then fails and the package is downloaded.
    if (fileSize(shipped) > 0) copyFile(shipped, path);
  }
  // The package may be mounted: let go of it before it is checked and replaced.
  KvPackageManager::Instance()->releaseLoadPackage();
  if (checkMD5(path, info.md5)) {
    if (s_delegate) {
      s_delegate->onSuccess(m_currentName.c_str(), info.size);
      s_delegate->setDownloadedSize(0);
    }
    return false;
  }
  closeDownWriter();
  s_downWriter = std::fopen(temporaryPath().c_str(), "wb");
  if (!s_downWriter) {
    engine::log("CBackgroundDownLoadTask cannot create %s: %s", temporaryPath().c_str(), std::strerror(errno));
    if (s_delegate) s_delegate->onError(kCreateFile);
    return false;
  }
  if (s_delegate) {
    engine::log("%s", std::string(59, '_').c_str());
    engine::log("onWriteData::checkFileAlreadyDownload offset:%d size:%d local:%s", 0, static_cast<int>(info.size),
                path.c_str());
    s_delegate->onFilesize(m_currentName.c_str(), info.size);
  }
  return true;
}

bool CBackgroundDownLoadTask::setupTransfer(const std::string& url) {
  if (!m_transfer || !m_multi) return false;
  // The same handle serves one package after another, so the options of the previous transfer are
  // dropped first.
  curl_easy_reset(m_transfer);
  curl_easy_setopt(m_transfer, CURLOPT_URL, url.c_str());
  curl_easy_setopt(m_transfer, CURLOPT_HEADER, 0L);
  curl_easy_setopt(m_transfer, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(m_transfer, CURLOPT_WRITEFUNCTION, &CBackgroundDownLoadTask::onWriteData);
  curl_easy_setopt(m_transfer, CURLOPT_WRITEDATA, this);
  // Without this an HTTP error such as 404 would count as a finished transfer and its error page
  // would be written as the package.
  curl_easy_setopt(m_transfer, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(m_transfer, CURLOPT_PRIVATE, this);
  curl_easy_setopt(m_transfer, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(m_transfer, CURLOPT_XFERINFOFUNCTION, &getProgressValue);
  curl_easy_setopt(m_transfer, CURLOPT_XFERINFODATA, this);
  applyTransferLimits(m_transfer);
  return curl_multi_add_handle(m_multi, m_transfer) == CURLM_OK;
}

size_t CBackgroundDownLoadTask::onWriteData(char* data, size_t size, size_t count, void*) {
  const size_t bytes = size * count;
  // Bytes are counted before they are written, so the count may include a piece that failed until
  // onComplete sets it back to 0.
  if (s_delegate) s_delegate->addDownloadedSize(static_cast<uint32_t>(bytes));
  if (!s_downWriter || std::fwrite(data, 1, bytes, s_downWriter) != bytes) {
    // Anything but the full count makes libcurl end the transfer with a write error.
    return 0;
  }
  return bytes;
}

void CBackgroundDownLoadTask::speedDelegate() {
  curl_off_t bytesPerSecond = 0;
  curl_easy_getinfo(m_transfer, CURLINFO_SPEED_DOWNLOAD_T, &bytesPerSecond);
  // Bytes become KiB: 2048 bytes per second are reported as 2.0.
  const double speed = static_cast<double>(bytesPerSecond) / 1024.0;
  m_speed = speed;
  if (s_delegate) s_delegate->setSpeed(speed);
}

void CBackgroundDownLoadTask::multiDownloading() {
  int running = 0;
  CURLMcode performed;
  do {
    performed = curl_multi_perform(m_multi, &running);
  } while (performed == CURLM_CALL_MULTI_PERFORM);
  if (performed != CURLM_OK) {
    engine::log("CBackgroundDownLoadTask: the transfer stopped: %s", curl_multi_strerror(performed));
    // The multi handle itself failed, so the transfer is ended here instead of through a message;
    // the delegate gets onError(kNetwork).
    curl_multi_remove_handle(m_multi, m_transfer);
    onComplete(CURLE_FAILED_INIT);
    return;
  }
  if (running) {
    long timeout = -1;
    curl_multi_timeout(m_multi, &timeout);
    // No time-out (-1) or a long one becomes 1000 ms: 150 stays 150, 1999 stays 1999, 5000 becomes
    // 1000.
    const int waitMs = timeout < 0 || timeout >= 2000 ? 1000 : static_cast<int>(timeout);
    // poll rather than select: descriptors above FD_SETSIZE stay safe.
    if (curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) return;
  }
  bool read = false;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
    read = true;
    if (message->msg != CURLMSG_DONE) continue;
    // Copied first, because removing the handle makes the message invalid.
    const CURLcode result = message->data.result;
    curl_multi_remove_handle(m_multi, message->easy_handle);
    onComplete(result);
  }
  if (read) curl_multi_perform(m_multi, &running);
}

void CBackgroundDownLoadTask::onComplete(CURLcode code) {
  // The file is closed before its digest is taken, since bytes still buffered would be missing
  // from it. A failed close turns a good transfer into a failed one.
  if (!closeDownWriter() && code == CURLE_OK) code = CURLE_WRITE_ERROR;
  const std::string temporary = temporaryPath();
  // kNetwork covers transfer errors, lost writes and a wrong digest; only a failed rename reports
  // kCreateFile.
  ErrorCode error = kNetwork;
  bool failed = code != CURLE_OK;
  if (failed) {
    engine::log("CBackgroundDownLoadTask::onComplete is error %d", static_cast<int>(code));
  } else if (!checkMD5(temporary, m_currentInfo.md5)) {
    failed = true;
  } else if (std::rename(temporary.c_str(), targetPath().c_str()) != 0) {
    engine::log("CBackgroundDownLoadTask cannot replace %s: %s", targetPath().c_str(), std::strerror(errno));
    failed = true;
    error = kCreateFile;
  }
  // Nothing unverified stays behind.
  if (failed) std::remove(temporary.c_str());
  if (s_delegate) {
    if (failed) {
      s_delegate->onError(error);
    } else {
      s_delegate->onSuccess(m_currentName.c_str(), m_currentInfo.size);
    }
    s_delegate->setDownloadedSize(0);
  }
  // Erased after a failure as well, so one bad package cannot hold up the rest; it has to be added
  // again to be retried.
  m_packages.erase(m_currentUrl);
  m_downloading = false;
}

bool CBackgroundDownLoadTask::checkMD5(const std::string& path, const std::string& expected) {
  MD5_CTX md5;
  // 32 hex digits and the terminating zero.
  char digest[33];
  if (!md5.GetFileMd5(digest, path.c_str())) return false;
  // The comparison is exact, which is why KvDownload::addPackageUrl turns the expected digest to
  // lower case.
  if (expected == digest) return true;
  const long size = fileSize(path);
  char info[64];
  if (size >= 0) {
    std::snprintf(info, sizeof info, "file size=%d", static_cast<int>(size));
  } else {
    std::snprintf(info, sizeof info, "can't open file");
  }
  engine::log("MD5 CHECK FAIL: file:%s, expect:%s, actual:%s, info:%s", path.c_str(), expected.c_str(), digest, info);
  return false;
}
