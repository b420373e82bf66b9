/*
 * Empty defaults, so a receiver overrides just the reports it needs.
 */
#include "framework/orvane/package/KvPackgePatchDelegate.h"

void KvPackgePatchDelegate::onPatchProgress(int, int) {}

void KvPackgePatchDelegate::onPatchError(int) {}

void KvPackgePatchDelegate::onSuccess() {}

void KvPackgePatchDelegate::stop() {}
