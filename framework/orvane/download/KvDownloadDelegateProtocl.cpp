/*
 * Gives the reports empty bodies, so a receiver overrides just those it needs and a plain instance
 * can be used where no one listens.
 */
#include "framework/orvane/download/KvDownloadDelegateProtocl.h"

void KvDownloadDelegateProtocl::onError(ErrorCode) {}
void KvDownloadDelegateProtocl::onSuccess(const char*, unsigned) {}
void KvDownloadDelegateProtocl::onComplete() {}
void KvDownloadDelegateProtocl::onFilesize(const char*, unsigned) {}
void KvDownloadDelegateProtocl::onAllFilesSize(unsigned) {}
void KvDownloadDelegateProtocl::sendLuaDelegate(float) {}
void KvDownloadDelegateProtocl::stop() {}
void KvDownloadDelegateProtocl::start() {}
