/*
 * Merges queued patch packages into base packages, patch by patch, and raises the bases' sub
 * versions as each patch completes. Patches and bases are queued first; startUpdate then launches
 * the worker, whose performUpdate checks versions, copies members through mergeMember, and stamps
 * and flushes the bases. The package lists have no lock of their own, which is why addPatch and
 * addBasePackage refuse while a merge runs. The delegate may be exchanged during a merge, so its
 * pointer is guarded by m_delegateMutex.
 */
#include "framework/orvane/package/KvPackageUpdateMgr.h"

#include <unistd.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "framework/orvane/package/KvPackgePatchDelegate.h"
#include "framework/orvane/package/zp/zp.h"

namespace {

KvPackageUpdateMgr* s_instance = nullptr;

constexpr uint32_t kNewBaseChunkSize = 262144;

// Main version descending, then sub version ascending: a strict order, so sorting is well defined.
bool patchComesFirst(zp::IPackage* a, zp::IPackage* b) {
  // Versions (1,4), (2,7) and (2,3) sort to (2,3), (2,7), (1,4), so within a main version the
  // patches apply from the oldest to the newest.
  if (a->getMainVersion() != b->getMainVersion()) return a->getMainVersion() > b->getMainVersion();
  return a->getSubVersion() < b->getSubVersion();
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

KvPackageUpdateMgr* KvPackageUpdateMgr::instance() {
  if (!s_instance) s_instance = new KvPackageUpdateMgr();
  return s_instance;
}

void KvPackageUpdateMgr::fini() {
  KvPackageUpdateMgr* manager = s_instance;
  if (!manager) return;
  s_instance = nullptr;
  // The worker has to stop before closeFileIO, which closes the packages it may still be reading
  // or writing.
  manager->shutDown();
  manager->closeFileIO();
  if (manager->m_delegate) manager->m_delegate->release();
  delete manager;
}

KvPackageUpdateMgr::KvPackageUpdateMgr() = default;

KvPackageUpdateMgr::~KvPackageUpdateMgr() = default;

void KvPackageUpdateMgr::setDelegate(KvPackgePatchDelegate* delegate) {
  // Retained before the previous one is released, so handing in the same delegate again cannot
  // drop its last reference in between.
  if (delegate) delegate->retain();
  KvPackgePatchDelegate* previous;
  {
    // Reports hold this mutex for the whole callback, so after the swap no report to the previous
    // delegate is still in progress, and it can be stopped and released outside the lock.
    std::lock_guard<std::mutex> lock(m_delegateMutex);
    previous = m_delegate;
    m_delegate = delegate;
  }
  if (previous) {
    // The same delegate handed in again (a script retrying a merge) must keep listening.
    if (previous != delegate) previous->stop();
    previous->release();
  }
}

void KvPackageUpdateMgr::addPatch(const std::string& path) {
  if (isRunning()) {
    engine::log("merge: patch %s refused, a merge is running", path.c_str());
    return;
  }
  zp::IPackage* patch = zp::open(path.c_str(), zp::OPEN_STREAMING);
  if (!patch) {
    engine::log("merge: patch %s cannot be opened", path.c_str());
    m_unopenedPatches.push_back(path);
    return;
  }
  m_patches.push_back(patch);
  m_totalFiles += static_cast<int>(patch->getFileCount());
  // Sorted again after each addition; the stable sort keeps patches of equal version in the order
  // they were queued.
  std::stable_sort(m_patches.begin(), m_patches.end(), patchComesFirst);
}

bool KvPackageUpdateMgr::addBasePackage(const std::string& path) {
  if (isRunning()) {
    engine::log("merge: base package %s refused, a merge is running", path.c_str());
    return false;
  }
  // Derives the key: "/data/res/extend.zpk" is cut to "/extend.zpk", then "extend.zpk", then
  // "extend". A path with a backslash is cut at its last one first and still needs a slash after
  // that point.
  size_t from = path.rfind('\\');
  if (from == std::string::npos) from = path.rfind('/');
  if (from == std::string::npos) return false;
  const std::string last = path.substr(from);
  const size_t slash = last.rfind('/');
  if (slash == std::string::npos) return false;
  std::string key = last.substr(slash + 1);
  const size_t dot = key.rfind('.');
  if (dot != std::string::npos) key.resize(dot);
  // A file named just ".zpk" leaves an empty key and is refused; for a repeated key the first base
  // stays registered.
  if (key.empty() || m_basePackages.count(key)) return false;
  zp::IPackage* package = zp::open(path.c_str(), zp::OPEN_STREAMING);
  // Only a missing file is created: truncating one that merely fails to open would destroy it.
  if (!package && access(path.c_str(), F_OK) != 0) package = zp::create(path.c_str(), kNewBaseChunkSize, 0);
  if (!package) {
    engine::log("merge: base package %s cannot be opened", path.c_str());
    return false;
  }
  package->setAppendOnly(true);
  m_basePackages[key] = Base{package, path};
  return true;
}

int KvPackageUpdateMgr::startUpdate() {
  if (isRunning()) return kStateRunning;
  const int state = startUp();
  if (state != kStateRunning) {
    // Without its worker nothing would ever report, and the bases would stay open.
    engine::log("merge: the merge worker cannot start");
    closeFileIO();
    reportError();
  }
  return state;
}

void KvPackageUpdateMgr::closeFileIO() {
  for (auto& entry : m_basePackages) zp::close(entry.second.package);
  m_basePackages.clear();
  for (zp::IPackage* patch : m_patches) zp::close(patch);
  m_patches.clear();
  m_unopenedPatches.clear();
}

void KvPackageUpdateMgr::clearAll() {
  m_totalFiles = 0;
  m_processedFiles = 0;
  closeFileIO();
}

bool KvPackageUpdateMgr::doRun() {
  performUpdate();
  return true;
}

void KvPackageUpdateMgr::performUpdate() {
  if (!m_unopenedPatches.empty()) {
    // A later patch may build on the missing one, so nothing is merged.
    for (const std::string& path : m_unopenedPatches) {
      engine::log("merge: nothing merged, patch %s cannot be opened", path.c_str());
    }
    // Counted before closeFileIO, which empties the list; the delegate then gets one error for
    // each patch that could not be opened.
    const size_t unopened = m_unopenedPatches.size();
    closeFileIO();
    // Marked before reporting, so a new merge can start as soon as the report arrives.
    finishFromWorker();
    for (size_t i = 0; i < unopened; ++i) reportError();
    return;
  }
  // A base that missed a patch takes no later one: a never-patched base passes the version check, so it
  // would reach a later version without the missed members. Merging again completes it.
  std::vector<std::string> failedBases;
  for (zp::IPackage* patch : m_patches) {
    for (const auto& entry : m_basePackages) {
      const zp::IPackage* base = entry.second.package;
      // Stops on a gap in the patch chain: a base at 5 cannot take a patch leading from 7 to 8,
      // since 5 differs from 7 and is below 8. A base at 7 passes, and one at 9 passes too but is
      // skipped later. All bases are checked, even those the patch has no member for; patches
      // flushed earlier in this merge stay applied.
      if (base->getOldSubVersion() != 0 && base->getSubVersion() != patch->getOldSubVersion() &&
          base->getSubVersion() < patch->getSubVersion()) {
        engine::log("merge: stopped, %s continues sub version %u but %s is at %u", patch->packageFilename(),
                    patch->getOldSubVersion(), entry.second.path.c_str(), base->getSubVersion());
        closeFileIO();
        finishFromWorker();
        reportError();
        return;
      }
    }
    const uint32_t count = patch->getFileCount();
    for (uint32_t i = 0; i < count; ++i) {
      if (!isRunning()) {
        // Shut down mid-patch (the merger is being destroyed): the bases keep what their last flush wrote.
        for (auto& entry : m_basePackages) zp::discard(entry.second.package);
        // Emptied here so that closeFileIO does not close packages that were just discarded.
        m_basePackages.clear();
        closeFileIO();
        return;
      }
      // Counted before the attempt, so refused members also move the progress forward.
      ++m_processedFiles;
      reportProgress();
      if (!mergeMember(patch, i, failedBases)) reportError();
    }
    // Bases without a member in this patch are stamped too, so that they match the old sub version
    // the next patch expects. A base at 5 taking patch 6 ends with old sub version 5 and sub
    // version 6; the old value must be set first, as it is read from the current one.
    for (auto& entry : m_basePackages) {
      zp::IPackage* base = entry.second.package;
      if (contains(failedBases, entry.first) || base->getSubVersion() >= patch->getSubVersion()) continue;
      base->setOldSubVersion(base->getSubVersion());
      base->setSubVersion(patch->getSubVersion());
      base->flush();
      // A package still dirty after flush was not written, which is how a failed flush shows here.
      if (base->dirty()) {
        engine::log("merge: %s cannot be written", entry.second.path.c_str());
        reportError();
      }
    }
  }
  closeFileIO();
  finishFromWorker();
  // Success means that the pass reached its end; members refused on the way have been reported as
  // errors by then.
  reportSuccess();
}

// The checks all come before createFile, so a member refused by them leaves its base unchanged.
// The caller turns each false into one error report and goes on with the next member.
bool KvPackageUpdateMgr::mergeMember(zp::IPackage* patch, uint32_t index, std::vector<std::string>& failedBases) {
  const char* patchPath = patch->packageFilename();
  std::vector<char> buffer(zp::kMaxNameLength + 1, 0);
  uint32_t flags = 0;
  if (!patch->getFileInfo(index, buffer.data(), static_cast<uint32_t>(buffer.size()), nullptr, nullptr, &flags)) {
    engine::log("merge: %s: member %u has no entry", patchPath, index);
    return false;
  }
  const std::string name(buffer.data());
  zp::FileEntry entry;
  if ((flags & zp::FILE_DELETE) || !patch->getFileEntry(name.c_str(), &entry)) {
    engine::log("merge: %s: %s is deleted", patchPath, name.c_str());
    return false;
  }
  // "extend/a.lua" splits at 6 into base "extend" and member "a.lua". A backslash anywhere in the
  // name takes precedence over a slash.
  size_t separator = name.find('\\');
  if (separator == std::string::npos) separator = name.find('/');
  const auto base = separator == std::string::npos ? m_basePackages.end()
                                                   : m_basePackages.find(name.substr(0, separator));
  // "extend/" would give an empty member name and is refused. A name without separator already
  // matches end(), so the addition is not reached with npos.
  if (base == m_basePackages.end() || separator + 1 == name.size()) {
    engine::log("merge: %s: %s names no base package", patchPath, name.c_str());
    return false;
  }
  // A copy, because reopenBase may erase the map entry this iterator points to.
  const std::string key = base->first;
  zp::IPackage* target = base->second.package;
  if (contains(failedBases, key)) {
    engine::log("merge: %s: %s skipped, %s could not take a patch of this merge", patchPath, name.c_str(), key.c_str());
    return false;
  }
  // This lets a merge be repeated: bases that already have the patch refuse its members, and the
  // others catch up.
  if (target->getSubVersion() >= patch->getSubVersion()) {
    engine::log("merge: %s: %s skipped, %s is at sub version %u already", patchPath, name.c_str(),
                base->second.path.c_str(), target->getSubVersion());
    return false;
  }
  // Opening decodes a compressed member's chunk table, so a member that could not be read is refused here.
  zp::IReadFile* check = patch->openFile(name.c_str());
  if (!check || entry.availableSize < entry.storedSize) {
    if (check) patch->closeFile(check);
    engine::log("merge: %s: %s cannot be opened", patchPath, name.c_str());
    return false;
  }
  patch->closeFile(check);

  // The stored bytes are copied as they are, so compressed members keep their chunks and chunk size.
  std::vector<uint8_t> bytes(entry.storedSize);
  zp::IReadFile* stored = patch->openStoredFile(name.c_str());
  const bool read = stored && (entry.storedSize == 0 || stored->read(bytes.data(), entry.storedSize) == entry.storedSize);
  if (stored) patch->closeFile(stored);
  if (!read) {
    engine::log("merge: %s: %s cannot be read whole", patchPath, name.c_str());
    return false;
  }
  const std::string member = name.substr(separator + 1);
  // Sizes, chunk size, flags and hash come unchanged from the patch entry, since they describe the
  // stored bytes being copied.
  zp::IWriteFile* writer = target->createFile(member.c_str(), entry.contentSize, entry.storedSize, entry.chunkSize,
                                              entry.flags, entry.contentHash);
  if (!writer) {
    engine::log("merge: %s: %s cannot be created in %s", patchPath, name.c_str(), base->second.path.c_str());
    return false;
  }
  const bool written = entry.storedSize == 0 || writer->write(bytes.data(), entry.storedSize) == entry.storedSize;
  // Closed before the result is judged, because reopenBase discards the package this writer
  // belongs to.
  target->closeFile(writer);
  if (!written) {
    // A half-written member would replace a good one; the base keeps its state before this patch.
    engine::log("merge: %s: %s cannot be written to %s; it keeps its state before this patch", patchPath,
                name.c_str(), base->second.path.c_str());
    failedBases.push_back(key);
    reopenBase(key);
    return false;
  }
  return true;
}

// Members already copied from the current patch are lost with the failed one, while patches
// flushed earlier remain. If the base cannot be opened again its entry goes, and later members
// naming it are refused for want of a base.
void KvPackageUpdateMgr::reopenBase(const std::string& key) {
  Base& base = m_basePackages[key];
  zp::discard(base.package);
  base.package = zp::open(base.path.c_str(), zp::OPEN_STREAMING);
  if (!base.package) {
    engine::log("merge: %s cannot be opened again", base.path.c_str());
    m_basePackages.erase(key);
    return;
  }
  // The setting belongs to the handle, so the new one needs it again.
  base.package->setAppendOnly(true);
}

void KvPackageUpdateMgr::reportProgress() {
  // Held during the callback, so a delegate must not call setDelegate from inside a report: the
  // mutex is not recursive.
  std::lock_guard<std::mutex> lock(m_delegateMutex);
  if (m_delegate) m_delegate->onPatchProgress(m_processedFiles, m_totalFiles);
}

void KvPackageUpdateMgr::reportError() {
  std::lock_guard<std::mutex> lock(m_delegateMutex);
  if (m_delegate) m_delegate->onPatchError(0);
}

void KvPackageUpdateMgr::reportSuccess() {
  std::lock_guard<std::mutex> lock(m_delegateMutex);
  if (m_delegate) m_delegate->onSuccess();
}
