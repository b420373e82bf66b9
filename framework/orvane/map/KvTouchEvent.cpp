/*
 * Both constructors enter the event's address in one process-wide set and the destructor takes it
 * out, so isLive compares addresses and never dereferences the pointer it is asked about.
 */
#include "framework/orvane/map/KvTouchEvent.h"

#include <set>

namespace {
std::set<const KvTouchEvent*>& liveEvents() {
    static std::set<const KvTouchEvent*> events;
    return events;
}
}  // namespace

KvTouchEvent::KvTouchEvent() { liveEvents().insert(this); }

KvTouchEvent::KvTouchEvent(int screenX, int screenY, int mapX, int mapY)
    : m_screenX(screenX), m_screenY(screenY), m_mapX(mapX), m_mapY(mapY) {
    liveEvents().insert(this);
}

KvTouchEvent::~KvTouchEvent() { liveEvents().erase(this); }

bool KvTouchEvent::isLive(const KvTouchEvent* event) { return liveEvents().count(event) != 0; }
