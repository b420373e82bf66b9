/*
 * Accepts a game event and drops it, reading neither argument.
 */
#include "platform/android/KvGameAnalyzer.h"

void KvGameAnalyzer::logGameEvent(int, const char*) {}
