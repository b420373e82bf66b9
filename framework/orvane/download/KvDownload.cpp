/*
 * Collects package URLs with their digests, finds out their sizes and passes the list to the
 * background task. startDownload runs checkSizes on its own thread, which ends in prepare, where
 * the task gets the path, the list and the delegate and is started. stopDownLoad takes the
 * unfinished packages back, so the list belongs either to this object or to the task. m_lock
 * guards the list, the delegate and m_started; it is a semaphore of count 1, so a method holding
 * it must not call another that waits for it.
 */
#include "framework/orvane/download/KvDownload.h"

#include <curl/curl.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/ShutdownHooks.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/FileUtils.h"
#include "framework/orvane/download/CBackgroundDownLoadTask.h"
#include "framework/orvane/download/KvDownloadDelegateProtocl.h"
#include "framework/orvane/net/KvSemaphoreLockGuard.h"
#include "framework/orvane/utils/KvStringUtil.h"

namespace {

std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

bool isHttpUrl(const std::string& url) {
  std::string scheme = url.substr(0, url.find("://"));
  KvStringUtil::toLowerCase(scheme);
  // The separator is tested as well, because without one the whole text becomes the scheme and a
  // bare "http" would pass.
  return url.find("://") != std::string::npos && (scheme == "http" || scheme == "https");
}

// An absolute path with "." and repeated separators dropped; empty when it climbs with "..".
std::string normalAbsolute(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return "";
    absolute = std::string(cwd) + "/" + absolute;
  }
  // For example "/data//a/./b/" becomes "/data/a/b". Any ".." refuses the path, even one that
  // would stay inside, and links are not resolved here.
  std::string out;
  size_t start = 0;
  while (start <= absolute.size()) {
    size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") return "";
    if (!part.empty() && part != ".") out += "/" + part;
    start = end + 1;
  }
  return out.empty() ? "/" : out;
}

// Lets a stopped object end its size requests at once.
int cancelSizeRequest(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A result of 1 makes libcurl abort the request, so a cancel does not wait for a slow server.
  return static_cast<std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

}  // namespace

KvDownload::KvDownload() {
  sem_init(&m_lock, 0, 1);
  m_shutdownHook = engine::addShutdownHook("KvDownload", [this] {
    // Marks the hook as run, so the destructor does not remove it again.
    m_shutdownHook = 0;
    joinSizeCheck();
    // A size check that ended just now may have started the task again after its own hook ran.
    CBackgroundDownLoadTask::instance()->shutDown();
  });
}

KvDownload::~KvDownload() {
  if (m_shutdownHook) engine::removeShutdownHook(m_shutdownHook);
  // The size check goes first, because it may still use the delegate and start the task through
  // prepare().
  joinSizeCheck();
  if (m_delegate) {
    m_delegate->stop();
    m_delegate->release();
  }
  CBackgroundDownLoadTask::fini();
  sem_destroy(&m_lock);
}

void KvDownload::joinSizeCheck() {
  // The flag is set before joining, so the request in progress is cut short. Callers must not hold
  // m_lock, since checkSizes waits for it and the join would never end.
  m_cancelSizeCheck = true;
  if (m_sizeCheck.joinable()) m_sizeCheck.join();
}

void KvDownload::setStoragePath(const char* path) { m_storagePath = path ? path : ""; }

void KvDownload::setDelegate(KvDownloadDelegateProtocl* delegate) {
  KvSemaphoreLockGuard::wait(&m_lock);
  KvSemaphoreLockGuard guard(&m_lock);
  // Setting the same delegate again must not stop its delivery.
  if (delegate == m_delegate) return;
  if (delegate) delegate->retain();
  if (m_delegate) {
    m_delegate->stop();
    m_delegate->release();
  }
  m_delegate = delegate;
}

bool KvDownload::addPackageUrl(const char* url, const char* md5) {
  if (!url || !md5) return false;
  KvSemaphoreLockGuard::wait(&m_lock);
  KvSemaphoreLockGuard guard(&m_lock);
  // While started, the list may be in use by the size check or already be with the task.
  if (m_started) return false;
  if (!isHttpUrl(url)) {
    engine::log("KvDownload::addPackageUrl refuses %s: only http and https are downloaded",
                withoutQuery(url).c_str());
    return false;
  }
  KvPackageInfo info;
  info.md5 = md5;
  KvStringUtil::toLowerCase(info.md5);
  // Adding a URL again replaces its digest and sets its size back to 0.
  m_packages[url] = info;
  return true;
}

std::string KvDownload::resolvedStoragePath() const {
  const std::string writable = normalAbsolute(engine::FileUtils::getInstance()->getWritablePath());
  if (m_storagePath.empty() || writable.empty()) return "";
  const std::string path =
      normalAbsolute(m_storagePath[0] == '/' ? m_storagePath : writable + "/" + m_storagePath);
  // A link inside the writable directory may point out of it: judged once links are resolved.
  if (path.empty() || !engine::isPathInside(writable, path)) return "";
  return path;
}

void KvDownload::startDownload() {
  // Runs before m_lock is taken, because it waits for the same semaphore. It also brings the
  // unfinished packages back into the list.
  stopDownLoad();
  const std::string storage = resolvedStoragePath();
  KvSemaphoreLockGuard::wait(&m_lock);
  KvSemaphoreLockGuard guard(&m_lock);
  // Started even before a refusal, so that the two reports below can be delivered.
  if (m_delegate) m_delegate->start();
  if (storage.empty()) {
    engine::log("KvDownload::startDownload refuses the storage path \"%s\": it must lie inside the writable directory",
                m_storagePath.c_str());
    if (m_delegate) {
      m_delegate->onError(kCreateFile);
      m_delegate->onComplete();
    }
    return;
  }
  m_started = true;
  if (m_sizeCheckPending) return;
  // A size check that has ended is only joined here, never by its own thread.
  if (m_sizeCheck.joinable()) m_sizeCheck.join();
  m_resolvedStoragePath = storage;
  m_cancelSizeCheck = false;
  m_sizeCheckPending = true;
  m_sizeCheck = std::thread(&KvDownload::checkSizes, this);
}

void KvDownload::stopDownLoad() {
  KvSemaphoreLockGuard::wait(&m_lock);
  KvSemaphoreLockGuard guard(&m_lock);
  // A size check still in progress is not cancelled by this, but its prepare() sees the flag and
  // leaves the task alone.
  m_started = false;
  CBackgroundDownLoadTask* task = CBackgroundDownLoadTask::instance();
  if (!task->isRunning()) return;
  task->shutDown();
  task->abortTransfer();
  // What the task had not finished comes back, so the next start resumes it; packages added since win.
  std::map<std::string, KvPackageInfo> unfinished;
  task->addDownloadUrl(unfinished);
  m_packages.insert(unfinished.begin(), unfinished.end());
}

void KvDownload::checkSizes() {
  std::vector<std::string> urls;
  {
    KvSemaphoreLockGuard::wait(&m_lock);
    KvSemaphoreLockGuard guard(&m_lock);
    // Only the URLs are copied under the lock, so other calls are not held up during the network
    // requests.
    for (const auto& package : m_packages) urls.push_back(package.first);
  }
  std::map<std::string, uint32_t> sizes;
  uint32_t total = 0;
  CURL* request = curl_easy_init();
  for (const std::string& url : urls) {
    if (m_cancelSizeCheck || !request) break;
    curl_easy_reset(request);
    curl_easy_setopt(request, CURLOPT_URL, url.c_str());
    // Asks for the headers only (HEAD), so no package data is transferred.
    curl_easy_setopt(request, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(request, CURLOPT_HEADER, 0L);
    curl_easy_setopt(request, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(request, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(request, CURLOPT_XFERINFOFUNCTION, &cancelSizeRequest);
    curl_easy_setopt(request, CURLOPT_XFERINFODATA, &m_cancelSizeCheck);
    CBackgroundDownLoadTask::applyTransferLimits(request);
    // Has to come after applyTransferLimits, which sets the same option; 0 keeps the limit set
    // there.
    if (m_connectionTimeout) curl_easy_setopt(request, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectionTimeout));
    long status = 0;
    curl_off_t length = -1;
    if (curl_easy_perform(request) == CURLE_OK &&
        curl_easy_getinfo(request, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200 &&
        curl_easy_getinfo(request, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
      // An answer without a length (-1) counts nothing.
      sizes[url] = static_cast<uint32_t>(length);
      total += static_cast<uint32_t>(length);
    }
  }
  if (request) curl_easy_cleanup(request);
  if (!m_cancelSizeCheck) {
    KvDownloadDelegateProtocl* delegate = nullptr;
    {
      KvSemaphoreLockGuard::wait(&m_lock);
      KvSemaphoreLockGuard guard(&m_lock);
      for (const auto& size : sizes) {
        auto package = m_packages.find(size.first);
        // Looked up again, as the list may have changed during the requests. A package whose
        // request failed keeps size 0 and is still downloaded if another one gave a size.
        if (package != m_packages.end()) package->second.size = size.second;
      }
      delegate = m_delegate;
      // The extra reference keeps the delegate alive if setDelegate replaces it during the report,
      // which is made without the lock.
      if (delegate) delegate->retain();
    }
    if (delegate) {
      delegate->onAllFilesSize(total);
      delegate->release();
    }
    // If no request gave a size, the total is 0 and the task is not started.
    if (total != 0) prepare();
  }
  // The last step of the thread: once this is false, startDownload may join it while holding
  // m_lock, so nothing after it may wait for that lock.
  m_sizeCheckPending = false;
}

void KvDownload::prepare() {
  KvSemaphoreLockGuard::wait(&m_lock);
  KvSemaphoreLockGuard guard(&m_lock);
  CBackgroundDownLoadTask* task = CBackgroundDownLoadTask::instance();
  // The download may have been stopped during the size check, and a running task must keep its
  // list.
  if (!m_started || task->isRunning()) return;
  task->setStoragePath(m_resolvedStoragePath);
  task->addDownloadUrl(m_packages);
  task->setDelegate(m_delegate);
  // Started last, since the worker reads the path, the list and the delegate without a lock.
  task->startUp();
}
