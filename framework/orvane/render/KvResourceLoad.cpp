/*
 * Runs queued loading jobs in slices, driven by the scheduler through update and tick. A tick
 * normally adapts the budget to the frame time, then works through the modules in list order until
 * the budget is spent; once they are drained, it resets the pacing and tells the stored event,
 * then the handler. Callbacks may add or remove modules or purge the loader in the middle of a
 * tick, so tick and runModules hold extra references and the module is looked up again after its
 * job.
 */
#include "framework/orvane/render/KvResourceLoad.h"

#include <utility>

#include <sys/time.h>

#include <algorithm>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/script/LuaEngine.h"
#include "framework/orvane/render/IKvLoadResourceModule.h"
#include "framework/orvane/render/IKvLoadingCompleteEvent.h"

namespace {

KvResourceLoad*& sharedLoader() {
    static KvResourceLoad* loader = nullptr;
    return loader;
}

bool timeOfDay(long& seconds, long& microseconds) {
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0) return false;
    seconds = now.tv_sec;
    microseconds = now.tv_usec;
    return true;
}

constexpr float kPlayRate = 50.f;
constexpr float kWaitingRate = 18.f;

}  // namespace

KvResourceLoad* KvResourceLoad::sharedResourceLoadCache() {
    if (!sharedLoader()) sharedLoader() = new KvResourceLoad();
    return sharedLoader();
}

void KvResourceLoad::purgeSharedResourceLoadCache() {
    KvResourceLoad* loader = sharedLoader();
    if (!loader) return;
    sharedLoader() = nullptr;
    loader->m_purged = true;  // a tick in progress stops at its next step
    loader->clearLoadingModule();
    loader->release();
}

KvResourceLoad::KvResourceLoad() : m_clock(timeOfDay) {
    engine::Director::getInstance()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
}

KvResourceLoad::~KvResourceLoad() {
    engine::Director::getInstance()->getScheduler()->unscheduleUpdateForTarget(this);
    clearLoadingModule();
}

void KvResourceLoad::update(float dt) { tick(dt); }

void KvResourceLoad::setClock(Clock clock) { m_clock = clock ? std::move(clock) : Clock(timeOfDay); }

void KvResourceLoad::addLoadingModule(IKvLoadResourceModule* module) {
    if (!module) return;
    m_modules.push_back(module);
    m_total += module->loadingObjectCount();
}

void KvResourceLoad::addLoadingModuleRetained(IKvLoadResourceModule* module) {
    if (!module) return;
    module->retain();
    addLoadingModule(module);
}

bool KvResourceLoad::removeLoadingModule(IKvLoadResourceModule* module) {
    auto it = std::find(m_modules.begin(), m_modules.end(), module);
    if (it == m_modules.end()) return false;
    m_modules.erase(it);
    module->release();
    return true;
}

void KvResourceLoad::clearLoadingModule() {
    std::vector<IKvLoadResourceModule*> modules;
    // Swapped out first, so a module whose destruction calls back into the loader finds an empty
    // list.
    modules.swap(m_modules);
    for (IKvLoadResourceModule* module : modules) module->release();
    setCompleteEventOnce(nullptr);
    releaseHandler();
    m_total = 0;
}

void KvResourceLoad::setCompleteEventOnce(IKvLoadingCompleteEvent* event) {
    m_event = event;
    if (!event) return;
    m_slowFrame = 1.f / kWaitingRate;
    m_baseRate = kWaitingRate;
}

void KvResourceLoad::removeCompleteEvent(IKvLoadingCompleteEvent* event) {
    if (event && m_event == event) m_event = nullptr;
}

void KvResourceLoad::setCompleteEventOnceHandler(engine::ScriptHandler handler) {
    // The slower pacing applies even when a handler is already stored: a budget of 1/18 s, about
    // 56 ms, takes effect at once.
    m_slowFrame = 1.f / kWaitingRate;
    m_budget = 1.f / kWaitingRate;
    m_baseRate = kWaitingRate;
    if (m_handler) return;
    m_handler = std::move(handler);
}

void KvResourceLoad::releaseHandler() {
    m_handler.reset();
}

void KvResourceLoad::adaptBudget(float dt) {
    // A slow frame puts the rate straight back to the base and leaves m_previousDt at the last
    // frame that was not slow.
    if (dt >= m_slowFrame) {
        m_rate = m_baseRate;
    } else {
        // At rate 50, a frame of 0.016 s after one of 0.020 s lowers the rate to 44, so the budget
        // grows from 20 ms to about 22.7 ms. A rate of 24 or less is not lowered further.
        if (m_rate > 24.f && m_previousDt > dt) {
            m_rate -= 6.f;
        } else if (dt != m_previousDt && m_rate - 1.f / (dt - m_previousDt) > 2.f) {
            m_rate += 2.f;
        }
        m_previousDt = dt;
    }
    m_budget = 1.f / m_rate;
}

bool KvResourceLoad::runModules(float dt) {
    // Starts at the frame time, and the last clock reading is kept between ticks, so the first
    // reading also adds the time since the previous tick's last one. The budget is compared only
    // after a job, so a tick with modules runs at least one.
    double elapsed = dt;
    size_t i = 0;
    while (i < m_modules.size()) {
        IKvLoadResourceModule* module = m_modules[i];
        // Held for the job: a job's callback may remove the module or purge the loader.
        module->retain();
        const int left = module->loadObject();
        if (m_purged) {
            module->release();
            return false;
        }
        const auto at = std::find(m_modules.begin(), m_modules.end(), module);
        const bool registered = at != m_modules.end();
        // The job may have removed modules ahead of this one, so the index is taken afresh from
        // its current position.
        if (registered) i = static_cast<size_t>(at - m_modules.begin());
        if (left > 0) {
            module->release();
            ++m_jobs;
            long seconds = 0, micros = 0;
            if (!m_clock(seconds, micros)) return false;
            elapsed += static_cast<double>(seconds - m_lastSeconds) +
                       static_cast<double>(micros - m_lastMicros) / 1000000.0;
            m_lastSeconds = seconds;
            m_lastMicros = micros;
            if (elapsed > m_budget) return false;
            continue;  // the same module again, or the next one if this one was removed
        }
        if (registered && module->isRemoveWhenDrained()) {
            // Drops the list's reference; the one taken for the job keeps the module valid until
            // the release below.
            m_modules.erase(at);
            module->release();
        } else if (registered) {
            ++i;
        }
        module->release();
    }
    return true;
}

void KvResourceLoad::tick(float dt) {
    if (m_modules.empty()) return;
    // With both an event and a handler waiting, the budget stays as it was last set.
    if (!(m_event && m_handler)) adaptBudget(dt);
    retain();  // a callback may purge the loader; it goes when this tick is over
    if (runModules(dt) && !m_purged) {
        // Taken and cleared before the calls, so work or a handler they add is kept for next time.
        IKvLoadingCompleteEvent* event = m_event;
        const engine::ScriptHandler handler = std::move(m_handler);
        m_event = nullptr;
        reset();
        if (event) event->onLoadCompleted();
        if (engine::LuaEngine* lua = handler.engine())
            lua->executeLoadingBackground(handler.get(), 1.0f, "Loading Completed!");
    }
    release();
}

void KvResourceLoad::reset() {
    m_rate = kPlayRate;
    m_previousDt = 0.02f;
    m_slowFrame = 0.02f;
    m_budget = 0.02f;
    m_baseRate = kPlayRate;
    m_jobs = 0;
    m_total = 0;
}
