// Spreads loading work over frames: a list of modules, each a queue of small jobs, run every frame
// until a time budget is spent. The budget follows the frame rate during play and grows while a map
// or a script waits; once everything queued is done the waiting party is told once.
// Engine thread only; the clock is injectable so the budget can be driven by tests.
#pragma once

#include <functional>
#include <vector>

#include "engine/base/Object.h"
#include "engine/script/ScriptHandler.h"

class IKvLoadResourceModule;
class IKvLoadingCompleteEvent;

class KvResourceLoad : public engine::Object {
public:
    // Time of day in seconds and microseconds; false when it cannot be read.
    using Clock = std::function<bool(long& seconds, long& microseconds)>;

    // Created on first use, ticking with the engine's scheduler every frame.
    static KvResourceLoad* sharedResourceLoadCache();
    // Drops the loader, its modules and anything waiting, also from inside one of its callbacks.
    static void purgeSharedResourceLoadCache();

    KvResourceLoad();
    ~KvResourceLoad() override;

    // Takes over the caller's reference; its jobs count towards the total.
    void addLoadingModule(IKvLoadResourceModule* module);
    // The same with a reference of the loader's own (scripts hand over autoreleased modules).
    void addLoadingModuleRetained(IKvLoadResourceModule* module);
    bool removeLoadingModule(IKvLoadResourceModule* module);
    // Releases all modules and forgets the completion event, the handler and the total.
    void clearLoadingModule();
    const std::vector<IKvLoadResourceModule*>& getLoadingModules() const { return m_modules; }

    // Not owned: whoever stored it calls removeCompleteEvent before it goes.
    void setCompleteEventOnce(IKvLoadingCompleteEvent* event);
    // Clears the event if it is the one stored.
    void removeCompleteEvent(IKvLoadingCompleteEvent* event);
    // Keeps the first handler stored (a later one is freed); called with 1.0 and "Loading Completed!".
    void setCompleteEventOnceHandler(engine::ScriptHandler handler);
    int getCompleteEventOnceHandler() const { return m_handler.get(); }

    void tick(float dt);
    void update(float dt) override;  // the scheduler's per-frame call
    void setClock(Clock clock);

    float getBudget() const { return m_budget; }
    float getSlowFrameThreshold() const { return m_slowFrame; }
    float getBaseRate() const { return m_baseRate; }
    int getTotal() const { return m_total; }
    int getJobCount() const { return m_jobs; }

private:
    // False when the tick has to stop: the budget is spent, the clock failed or the loader was purged.
    bool runModules(float dt);
    void adaptBudget(float dt);
    void reset();
    void releaseHandler();

    std::vector<IKvLoadResourceModule*> m_modules;
    IKvLoadingCompleteEvent* m_event = nullptr;
    float m_slowFrame = 0.02f;
    float m_budget = 0.02f;
    float m_baseRate = 50.f;
    engine::ScriptHandler m_handler;
    int m_total = 0;
    long m_lastSeconds = 0;
    long m_lastMicros = 0;
    float m_rate = 50.f;
    float m_previousDt = 0.02f;
    int m_jobs = 0;
    bool m_purged = false;
    Clock m_clock;
};
