/*
 * Checks who is called, in which order and how often when something is posted to the notification
 * centre. Native Recorder objects append their names to a shared list, and Lua functions do the
 * same in a script table, so each expectation is a comparison of sequences. The native cases also
 * change the registrations in the middle of a delivery. The centre is a singleton, so the fixtures
 * purge it after each test, while the observers and the Lua state still exist.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "framework/orvane/game/KvPriorityNotificationCenter.h"
#include "framework/orvane/stream/BinaryReaderNet.h"
#include "framework/orvane/stream/MemoryStream.h"
#include "tests/support/LuaFixture.h"

namespace {

using Calls = std::vector<std::string>;

// A native observer that records its name and then does what the case asks.
class Recorder : public engine::Object {
 public:
  Recorder(const std::string& name, Calls* calls) : name_(name), calls_(calls) {}
  void onNote(engine::Object*) {
    calls_->push_back(name_);
    // The action is moved out and cleared before it runs, so it happens in one delivery and later
    // posts just record the name. The explicit nullptr is needed because a moved-from
    // std::function may still hold something.
    if (action) {
      auto once = std::move(action);
      action = nullptr;
      once();
    }
  }
  std::function<void()> action;

 private:
  std::string name_;
  Calls* calls_;
};

// The recorders are members of the fixture while the centre outlives it, so TearDown empties the
// centre before they are destroyed.
class CenterTest : public ::testing::Test {
 public:
  void TearDown() override { KvPriorityNotificationCenter::purgePriorityNotificationCenter(); }
  static KvPriorityNotificationCenter* center() {
    return KvPriorityNotificationCenter::sharedPriorityNotificationCenter();
  }
  void add(Recorder& r, int id = 1001) { center()->addObserver(id, &r, notification_selector(Recorder::onNote)); }
  Calls post(int id = 1001) {
    calls.clear();
    // The cast selects the overload for objects; a bare nullptr would fit the reader overload
    // equally well and not compile. The list is cleared first, so the result covers this post
    // alone.
    center()->postNotification(id, static_cast<engine::Object*>(nullptr));
    return calls;
  }

  Calls calls;
  Recorder a{"A", &calls}, b{"B", &calls}, c{"C", &calls}, d{"D", &calls};
};

// A second add of the same target and selector is ignored and does not move A behind B. An id
// without observers can be posted to and calls nobody.
TEST_F(CenterTest, CallsObserversInRegistrationOrderOnce) {
  add(a);
  add(b);
  add(a);
  EXPECT_EQ(post(), (Calls{"A", "B"}));
  EXPECT_EQ(post(1002), Calls{});
}

TEST_F(CenterTest, RemovingTheLastObserverDropsTheId) {
  add(a);
  add(b);
  // C was never added, so removing it must leave A and B in place.
  center()->removeObserver(&c, 1001);
  center()->removeObserver(&a, 1001);
  EXPECT_TRUE(center()->hasObservers(1001));
  center()->removeObserver(&b, 1001);
  EXPECT_FALSE(center()->hasObservers(1001));
  EXPECT_EQ(post(), Calls{});
}

// A, B, C registered; B acts once during the first delivery.
TEST_F(CenterTest, DeliveryWalksASnapshot) {
  // act is what B does in the middle of the first delivery; first and second are the names
  // recorded by that delivery and by the next one. An observer removed before its turn is skipped,
  // so C is missing when B removes it. One added meanwhile waits for the next post, so D shows up
  // in second. A purge differs from removing everyone: the running delivery still reaches C, and
  // the next post calls nobody.
  struct Case {
    const char* name;
    std::function<void(CenterTest&)> act;
    Calls first, second;
  };
  const std::vector<Case> cases = {
      {"removes a later observer", [](CenterTest& t) { center()->removeObserver(&t.c, 1001); }, {"A", "B"},
       {"A", "B"}},
      {"removes itself", [](CenterTest& t) { center()->removeObserver(&t.b, 1001); }, {"A", "B", "C"}, {"A", "C"}},
      {"removes everyone",
       [](CenterTest& t) {
         for (Recorder* r : {&t.a, &t.b, &t.c}) center()->removeObserver(r, 1001);
       },
       {"A", "B"}, {}},
      {"adds an observer", [](CenterTest& t) { t.add(t.d); }, {"A", "B", "C"}, {"A", "B", "C", "D"}},
      {"purges the centre", [](CenterTest&) { KvPriorityNotificationCenter::purgePriorityNotificationCenter(); },
       {"A", "B", "C"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting each row from an empty centre keeps the order A, B, C, which leftovers such as D
    // would disturb.
    KvPriorityNotificationCenter::purgePriorityNotificationCenter();
    add(a);
    add(b);
    // The loop variable c hides the recorder of the same name, hence the explicit this.
    add(this->c);
    b.action = [&] { c.act(*this); };
    EXPECT_EQ(post(), c.first);
    // B's action was used up by the first post, so this one shows the registrations it left
    // behind.
    EXPECT_EQ(post(), c.second);
  }
}

class CenterScriptTest : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    LuaFixture::SetUp();
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
    // The functions look up the global expected when they are called, so a test may set it after
    // they are defined. A reader other than the expected one would show up as A? or B? in the
    // list.
    run(R"(
      calls = {}
      function A(r, n) calls[#calls + 1] = (r == expected and "A" or "A?") .. n end
      function B(r, n) calls[#calls + 1] = (r == expected and "B" or "B?") .. n end
    )");
  }
  void TearDown() override {
    KvPriorityNotificationCenter::purgePriorityNotificationCenter();
    LuaFixture::TearDown();
  }
};

// Script and target observers share one list but answer to different posts: a reader goes to A and
// B, an object goes to T. T sits between the two functions to show that skipping it does not end
// the delivery.
TEST_F(CenterScriptTest, ScriptHandlersGetTheReaderAndZeroInOrder) {
  MemoryStream stream;
  BinaryReaderNet reader;
  reader.SetStream(&stream, false);
  lua_pushlightuserdata(L(), static_cast<iBinaryReader*>(&reader));
  lua_setglobal(L(), "expected");

  KvPriorityNotificationCenter* center = KvPriorityNotificationCenter::sharedPriorityNotificationCenter();
  engine::ScriptHandler heldA = heldHandlerOf("A");
  const int a = heldA.get();
  Calls natives;
  Recorder target("T", &natives);
  center->addObserver(1001, std::move(heldA));
  center->addObserver(1001, &target, notification_selector(Recorder::onNote));
  center->addObserver(1001, heldHandlerOf("B"));

  center->postNotification(1001, static_cast<iBinaryReader*>(&reader));
  EXPECT_EQ(eval("table.concat(calls, ',')"), "A0,B0");
  EXPECT_TRUE(natives.empty()) << "a reader post skips target observers";

  center->postNotification(1001, static_cast<engine::Object*>(nullptr));
  EXPECT_EQ(natives, Calls{"T"});
  EXPECT_EQ(eval("#calls"), "2") << "an object post skips script observers";

  // Here the observer is removed by its handler number, where scripts pass the function. The
  // following post adds one more B0 and no A0.
  center->removeObserver(a, 1001);
  EXPECT_FALSE(isRegistered(a)) << "a removed observer frees its handler";
  center->postNotification(1001, static_cast<iBinaryReader*>(&reader));
  EXPECT_EQ(eval("table.concat(calls, ',')"), "A0,B0,B0");
}

}  // namespace
