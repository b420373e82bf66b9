// KvResourceLoad on a fake clock: budget adaptation, completion notifications and callbacks that
// change the loader while it ticks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "framework/orvane/render/IKvLoadResourceModule.h"
#include "framework/orvane/render/IKvLoadingCompleteEvent.h"
#include "framework/orvane/render/KvResourceLoad.h"
#include "tests/support/LuaFixture.h"

namespace {

// n jobs; each runs the hook (if any) and advances the fake clock by step microseconds.
class JobModule : public IKvLoadResourceModule {
public:
    JobModule(int jobs, long* clock, long step) : m_jobs(jobs), m_clock(clock), m_step(step) {}
    int loadingObjectCount() override { return m_jobs; }
    int loadingRemainderObject() override { return m_jobs; }
    // The count drops before the hook runs, so a hook may add jobs or look at what is left. The
    // member read after the hook means that a hook which removes its own module relies on the
    // loader to keep the module alive until this call returns.
    int loadObject() override {
        if (m_jobs == 0) return 0;
        --m_jobs;
        ++done;
        if (m_clock) *m_clock += m_step;
        if (hook) hook();
        return m_jobs;
    }
    void add(int jobs) { m_jobs += jobs; }
    int done = 0;
    std::function<void()> hook;

private:
    int m_jobs;
    long* m_clock;
    long m_step;
};

struct Event : IKvLoadingCompleteEvent {
    void onLoadCompleted() override {
        ++calls;
        if (hook) hook();
    }
    int calls = 0;
    std::function<void()> hook;
};

class ResourceLoadTest : public kvtest::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
        installClock();
        run("completions = {} function onDone(v, text) completions[#completions + 1] = v .. ' ' .. text end");
    }
    void installClock() {
        // Splits the fake time into seconds and microseconds: 1000004000 reads as 1000 s and 4000
        // us. The setting lives in the loader, so a test that purges it and still needs the fake
        // time has to install the clock again.
        loader()->setClock([this](long& s, long& us) {
            if (clockFails) return false;
            s = micros / 1000000;
            us = micros % 1000000;
            return true;
        });
    }
    void TearDown() override {
        // The loader goes first, since it can hold script handlers and a clock that points into
        // this fixture; the script engine has to outlive the former.
        KvResourceLoad::purgeSharedResourceLoadCache();
        engine::PoolManager::sharedPoolManager()->getCurrentPool()->clear();
        engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
        LuaFixture::TearDown();
        engine::Director::purgeDirector();
    }
    KvResourceLoad* loader() { return KvResourceLoad::sharedResourceLoadCache(); }
    JobModule* addModule(int jobs, long step = 1000) {
        auto* m = new JobModule(jobs, &micros, step);
        loader()->addLoadingModule(m);
        return m;
    }
    // A tick after which the last job time is the clock's, so elapsed counts from now.
    void settle() {
        JobModule* m = addModule(2);
        loader()->tick(0.001f);
        loader()->removeLoadingModule(m);
    }

    long micros = 1000000000;
    bool clockFails = false;
};

TEST_F(ResourceLoadTest, WithNoModulesTheTickDoesNothingAndFiresNothing) {
    loader()->setCompleteEventOnceHandler(heldHandlerOf("onDone"));
    Event event;
    loader()->setCompleteEventOnce(&event);
    // A registered module, even an empty one, is what makes a tick look for completion; without
    // one both notifications stay pending.
    loader()->tick(0.016f);
    EXPECT_EQ(event.calls, 0);
    EXPECT_EQ(eval("#completions"), "0");
}

TEST_F(ResourceLoadTest, AHandlerWithEmptyModulesFiresOnceAtTheNextTick) {
    addModule(0);
    int handler = handlerOf("onDone");
    loader()->setCompleteEventOnceHandler(engine::ScriptHandler(engine_, handler));
    loader()->setCompleteEventOnceHandler(heldHandlerOf("onDone"));  // the first one stays
    EXPECT_EQ(loader()->getCompleteEventOnceHandler(), handler);
    loader()->tick(0.016f);
    loader()->tick(0.016f);
    EXPECT_EQ(eval("#completions"), "1");
    EXPECT_EQ(eval("completions[1]"), "1 Loading Completed!");
    EXPECT_FALSE(isRegistered(handler)) << "a handler that fired is freed";
    EXPECT_EQ(loader()->getCompleteEventOnceHandler(), 0);
}

TEST_F(ResourceLoadTest, ADrainedModuleMarkedForRemovalIsReleasedAtTheFirstTick) {
    JobModule* kept = addModule(0);
    JobModule* dropped = addModule(0);
    dropped->setRemoveWhenDrained(true);
    // Holds the module past its removal so that its count can be read; one reference left is this
    // one.
    dropped->retain();
    loader()->tick(0.016f);
    EXPECT_EQ(loader()->getLoadingModules(), std::vector<IKvLoadResourceModule*>{kept});
    EXPECT_TRUE(dropped->isSingleReference());
    dropped->release();
}

TEST_F(ResourceLoadTest, TheBudgetFollowsTheFrameTime) {
    const struct {
        const char* name;
        bool waitingMap;
        float previousFrame;  // one tick before, 0 for none
        float frame;
        float budget;
    } cases[] = {
        {"slow frame during play", false, 0.f, 0.05f, 1.f / 50},
        {"faster frame after a slower one", false, 0.f, 0.01f, 1.f / 44},
        {"a little slower frame keeps the rate", false, 0.005f, 0.01f, 1.f / 44},
        {"slow frame behind a waiting map", true, 0.f, 0.06f, 1.f / 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new loader, as the budget and the last frame time carry over
        // from tick to tick.
        KvResourceLoad::purgeSharedResourceLoadCache();
        installClock();
        Event event;
        if (c.waitingMap) loader()->setCompleteEventOnce(&event);
        // At 1 ms a job this is a second of work, far above the largest budget of 1/18 s, about 56
        // ms. The queue therefore cannot run empty, which would reset the budget before it is
        // compared.
        addModule(1000);
        if (c.previousFrame > 0.f) loader()->tick(c.previousFrame);
        loader()->tick(c.frame);
        EXPECT_FLOAT_EQ(loader()->getBudget(), c.budget);
        // The event is a local of this pass, so the loader must forget it before it goes.
        loader()->removeCompleteEvent(&event);
    }
}

TEST_F(ResourceLoadTest, ATickRunsJobsWithinItsBudgetPlusOne) {
    settle();
    JobModule* m = addModule(100, 4000);  // 4 ms a job
    loader()->tick(0.005f);  // budget 1/44 s: 5 + 4 k ms passes it at the fifth job
    // The budget is about 22.7 ms: 21 ms have passed after four jobs and 25 ms after five. The
    // time is checked after a job, hence the one beyond.
    EXPECT_EQ(m->done, 5);
    clockFails = true;
    loader()->tick(0.005f);
    EXPECT_EQ(m->done, 6) << "a clock that cannot be read ends the tick after the job";
}

TEST_F(ResourceLoadTest, NotificationsComeOnceAfterEveryQueueIsEmptyAndTheLoaderResets) {
    Event event;
    loader()->setCompleteEventOnce(&event);
    loader()->setCompleteEventOnceHandler(heldHandlerOf("onDone"));
    // A waiting event raises the budget at once, before a tick has run.
    EXPECT_FLOAT_EQ(loader()->getBudget(), 1.f / 18);
    // A step of 0 stops the fake clock, so it is the queues and not the budget that end the work.
    JobModule* a = addModule(3, 0);
    JobModule* b = addModule(2, 0);
    EXPECT_EQ(loader()->getTotal(), 5);
    // More ticks than the five jobs need; the spare ones would show a notification sent twice.
    for (int i = 0; i < 10; ++i) loader()->tick(0.016f);
    EXPECT_EQ(a->done + b->done, 5);
    EXPECT_EQ(event.calls, 1);
    EXPECT_EQ(eval("#completions"), "1");
    EXPECT_FLOAT_EQ(loader()->getBudget(), 0.02f);
    EXPECT_EQ(loader()->getTotal(), 0);
    EXPECT_EQ(loader()->getLoadingModules().size(), 2u) << "modules stay registered";
}

TEST_F(ResourceLoadTest, CallbacksMayAddWorkRemoveModulesOrPurgeTheLoader) {
    {
        SCOPED_TRACE("the completion event queues more work and a new handler");
        Event event;
        loader()->setCompleteEventOnce(&event);
        JobModule* m = addModule(1, 0);
        // Runs inside the tick that completes the first job. Both registrations made here have to
        // survive the clean-up of that completion and fire after the added job is done.
        event.hook = [&] {
            m->add(1);
            loader()->setCompleteEventOnce(&event);
            loader()->setCompleteEventOnceHandler(heldHandlerOf("onDone"));
        };
        loader()->tick(0.016f);
        EXPECT_EQ(event.calls, 1);
        EXPECT_NE(loader()->getCompleteEventOnceHandler(), 0) << "the handler set by the callback is kept";
        event.hook = nullptr;
        loader()->tick(0.016f);
        loader()->tick(0.016f);
        EXPECT_EQ(event.calls, 2);
        EXPECT_EQ(eval("#completions"), "1");
    }
    {
        SCOPED_TRACE("a job removes its own module and the next one");
        loader()->clearLoadingModule();
        JobModule* first = addModule(3, 0);
        JobModule* second = addModule(3, 0);
        JobModule* third = addModule(1, 0);
        // Removes the neighbour, then the module whose job is running. The loader must not walk on
        // to either of them and still has to reach third.
        first->hook = [&] {
            loader()->removeLoadingModule(second);
            loader()->removeLoadingModule(first);
        };
        for (int i = 0; i < 5; ++i) loader()->tick(0.016f);
        EXPECT_EQ(loader()->getLoadingModules(), std::vector<IKvLoadResourceModule*>{third});
        EXPECT_EQ(third->done, 1);
    }
    {
        SCOPED_TRACE("a job and a completion event purge the loader");
        JobModule* m = addModule(3, 0);
        m->hook = [] { KvResourceLoad::purgeSharedResourceLoadCache(); };
        loader()->tick(0.016f);
        // The accessor makes a new, empty loader after the purge, so third is gone as well.
        EXPECT_EQ(loader()->getLoadingModules().size(), 0u);
        Event event;
        event.hook = [] { KvResourceLoad::purgeSharedResourceLoadCache(); };
        loader()->setCompleteEventOnce(&event);
        loader()->setCompleteEventOnceHandler(heldHandlerOf("onDone"));
        // An empty module lets the next tick complete straight away. The event then destroys the
        // loader during its own call, so the handler has to be taken out beforehand.
        addModule(0);
        loader()->tick(0.016f);
        EXPECT_EQ(event.calls, 1);
        // The first completion comes from the block at the top; the table is not cleared in
        // between.
        EXPECT_EQ(eval("#completions"), "2") << "the handler taken before the call still fires";
    }
}

TEST_F(ResourceLoadTest, ARemovedCompleteEventIsNeverCalled) {
    Event event, other;
    loader()->setCompleteEventOnce(&event);
    loader()->removeCompleteEvent(&other);  // not the stored one: kept
    addModule(0);
    loader()->removeCompleteEvent(&event);
    loader()->tick(0.016f);
    EXPECT_EQ(event.calls, 0);
}

TEST_F(ResourceLoadTest, ScriptsSetTheCompletionHandlerAndAWrongSelfIsAnError) {
    addModule(0);
    run("KvResourceLoad:sharedResourceLoadCache():setCompleteEventOnceHandler(onDone)");
    loader()->tick(0.016f);
    EXPECT_EQ(eval("completions[1]"), "1 Loading Completed!");
    // No object, a plain table and an object of another class: each has to end in a script error
    // that names the method.
    for (const char* self : {"nil", "{}", "Node:create()"}) {
        SCOPED_TRACE(self);
        log_.clear();
        EXPECT_NE(tryRun(std::string("KvResourceLoad.setCompleteEventOnceHandler(") + self + ", onDone)"), 0);
        EXPECT_TRUE(log_.contains("setCompleteEventOnceHandler"));
    }
}

}  // namespace
