/*
 * Accepts registrations and removals without reading or keeping any argument.
 */
#include "framework/orvane/game/KvTouchDispatcher.h"

void KvTouchDispatcher::addTouchEvent(KvTouchDelegate*, int, bool) {}

void KvTouchDispatcher::removeTouchEvent(KvTouchDelegate*) {}
