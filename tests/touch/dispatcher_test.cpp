/*
 * Sends made-up touches to the dispatcher and compares the exact list of callbacks that the
 * delegates wrote to the fixture's shared events. The tests cover the order of asking, claiming
 * and swallowing, registrations changed during a dispatch, cancelling, touch positions and refused
 * phases. The table tests clear the events and remove the old delegates before each case. They
 * also end each touch they begin, because a touch still down would have its next began refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/director/Touch.h"
#include "tests/touch/TouchFixture.h"

namespace {

using engine::TouchPhase;
using kvtest::RecordingDelegate;
using Events = std::vector<std::string>;

class Dispatcher : public kvtest::TouchTest {
 protected:
  // The fixture owns the delegates and hands out plain pointers. These stay valid as the vector
  // grows, because only the unique_ptrs move. Delegates of earlier cases live on until the fixture
  // is destroyed, which is after TearDown has purged the Director.
  RecordingDelegate* make(const std::string& name, bool claims = false) {
    delegates_.push_back(std::make_unique<RecordingDelegate>(name, &events, claims));
    return delegates_.back().get();
  }
  // Began, moved and ended of touch 1.
  void tap() {
    touch(TouchPhase::Began, 1);
    touch(TouchPhase::Moved, 1);
    touch(TouchPhase::Ended, 1);
  }
  std::vector<std::unique_ptr<RecordingDelegate>> delegates_;
};

struct OrderCase {
  const char* name;
  std::vector<std::pair<std::string, int>> registrations;  // in the order added
  Events expected;
};

// In the mixed case d and b have priority 0 and go before c and a at 1. Within each pair the one
// added later comes first, which gives d, b, c, a.
TEST_F(Dispatcher, AsksByPriorityThenNewestFirst) {
  const OrderCase cases[] = {
      {"lower priority first", {{"a", 0}, {"b", -5}, {"c", 3}}, {"b.began", "a.began", "c.began"}},
      {"equal priorities newest first", {{"a", 0}, {"b", 0}, {"c", 0}}, {"c.began", "b.began", "a.began"}},
      {"mixed", {{"a", 1}, {"b", 0}, {"c", 1}, {"d", 0}}, {"d.began", "b.began", "c.began", "a.began"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    dispatcher()->removeAllDelegates();
    for (const auto& r : c.registrations) dispatcher()->addTargetedDelegate(make(r.first), r.second, false);
    EXPECT_FALSE(touch(TouchPhase::Began, 1));
    // Nobody claimed the touch, so this adds no event; it only lifts touch 1 so that the next case
    // can begin it again.
    touch(TouchPhase::Ended, 1);
    EXPECT_EQ(events, c.expected);
  }
}

struct ClaimCase {
  const char* name;
  bool aClaims, aSwallows, bClaims;
  Events expected;
};

// a is asked first, with priority 0 against 1 for b. Swallowing counts only together with a claim:
// when a swallows but answers false, b is still asked, and if it claims it alone hears moved and
// ended.
TEST_F(Dispatcher, ClaimedTouchesFollowTheirClaimersAndSwallowingStopsThem) {
  const ClaimCase cases[] = {
      {"nobody claims", false, false, false, {"a.began", "b.began"}},
      {"both claim", true, false, true, {"a.began", "b.began", "a.moved", "b.moved", "a.ended", "b.ended"}},
      {"first claims and swallows", true, true, true, {"a.began", "a.moved", "a.ended"}},
      {"a swallower that does not claim passes it on", false, true, true, {"a.began", "b.began", "b.moved", "b.ended"}},
      {"only the claimer hears the rest", true, false, false, {"a.began", "b.began", "a.moved", "a.ended"}},
  };
  for (const ClaimCase& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    dispatcher()->removeAllDelegates();
    dispatcher()->addTargetedDelegate(make("a", c.aClaims), 0, c.aSwallows);
    dispatcher()->addTargetedDelegate(make("b", c.bClaims), 1, false);
    tap();
    EXPECT_EQ(events, c.expected);
  }
}

TEST_F(Dispatcher, ChangesDuringADispatchTakeEffectAfterIt) {
  RecordingDelegate* a = make("a", true);
  RecordingDelegate* b = make("b", true);
  RecordingDelegate* late = make("late", true);
  dispatcher()->addTargetedDelegate(a, 0, false);
  dispatcher()->addTargetedDelegate(b, 1, false);
  // a adds a delegate ahead of itself and removes the one behind it.
  a->onBegan = [&] {
    // The two changes show differently in this touch. late is not registered until the dispatch is
    // over and so hears none of this tap, while b, which has not been asked yet, gets no began at
    // all.
    dispatcher()->addTargetedDelegate(late, -1, false);
    dispatcher()->removeDelegate(b);
    EXPECT_FALSE(dispatcher()->isRegistered(late));
    a->onBegan = nullptr;
  };
  tap();
  EXPECT_EQ(events, (Events{"a.began", "a.moved", "a.ended"}));
  EXPECT_TRUE(dispatcher()->isRegistered(late));
  EXPECT_FALSE(dispatcher()->isRegistered(b));

  // For a new touch late takes part, ahead of a because -1 comes before 0.
  events.clear();
  tap();
  EXPECT_EQ(events, (Events{"late.began", "a.began", "late.moved", "a.moved", "late.ended", "a.ended"}));
}

// Both claim touch 1, but once a is removed only b hears it move. During the began of touch 2 b
// removes and adds itself, which drops its claim on touch 1 and also the one its began is about to
// return. Neither ended therefore reaches anyone, though b remains registered. The second
// "b.began" is there because the delegate records before it runs the hook.
TEST_F(Dispatcher, RemovedDelegatesHearNothingMore) {
  RecordingDelegate* a = make("a", true);
  RecordingDelegate* b = make("b", true);
  dispatcher()->addTargetedDelegate(a, 0, false);
  dispatcher()->addTargetedDelegate(b, 1, false);
  touch(TouchPhase::Began, 1);
  dispatcher()->removeDelegate(a);
  touch(TouchPhase::Moved, 1);
  // Removed and added again within one dispatch: registered afresh, without the old claim.
  b->onBegan = [&] {
    dispatcher()->removeDelegate(b);
    dispatcher()->addTargetedDelegate(b, 1, false);
  };
  touch(TouchPhase::Began, 2);
  touch(TouchPhase::Ended, 1);
  touch(TouchPhase::Ended, 2);
  EXPECT_EQ(events, (Events{"a.began", "b.began", "b.moved", "b.began"}));
  EXPECT_TRUE(dispatcher()->isRegistered(b));
}

// One cancelled callback comes for each touch that is down, so the single delegate hears two.
// Touch 1 then counts as lifted, and moving it is refused.
TEST_F(Dispatcher, CancellingEndsEveryTouchThatIsDown) {
  dispatcher()->addTargetedDelegate(make("a", true), 0, false);
  touch(TouchPhase::Began, 1);
  touch(TouchPhase::Began, 2);
  EXPECT_EQ(dispatcher()->getTouchCount(), 2u);
  dispatcher()->cancelAllTouches();
  EXPECT_EQ(events, (Events{"a.began", "a.began", "a.cancelled", "a.cancelled"}));
  EXPECT_EQ(dispatcher()->getTouchCount(), 0u);
  EXPECT_FALSE(touch(TouchPhase::Moved, 1));
}

TEST_F(Dispatcher, TouchesKeepTheirStartPreviousAndCurrentPlaces) {
  struct Seen : engine::TouchDelegate {
    bool ccTouchBegan(engine::Touch* t, engine::TouchEvent* e) override {
      phase = e->getPhase();
      touch = t;
      return true;
    }
    void ccTouchMoved(engine::Touch*, engine::TouchEvent* e) override { phase = e->getPhase(); }
    engine::Touch* touch = nullptr;
    // Starts as a phase this test never sends, so the checks below pass only if the callbacks
    // really ran.
    TouchPhase phase = TouchPhase::Cancelled;
  } seen;
  dispatcher()->addTargetedDelegate(&seen, 0, false);
  touch(TouchPhase::Began, 7, 10, 20);
  EXPECT_EQ(seen.phase, TouchPhase::Began);
  touch(TouchPhase::Moved, 7, 15, 25);
  touch(TouchPhase::Moved, 7, 30, 5);
  EXPECT_EQ(seen.phase, TouchPhase::Moved);
  // The delegate holds a plain pointer to the touch, so the positions are read while touch 7 is
  // still down and the ended phase comes after them.
  ASSERT_NE(seen.touch, nullptr);
  EXPECT_EQ(seen.touch->getID(), 7);
  EXPECT_EQ(seen.touch->getStartLocation(), engine::Point(10, 20));
  EXPECT_EQ(seen.touch->getPreviousLocation(), engine::Point(15, 25));
  EXPECT_EQ(seen.touch->getLocation(), engine::Point(30, 5));
  // Current minus previous, not minus start: (30 - 15, 5 - 25) = (15, -20).
  EXPECT_EQ(seen.touch->getDelta(), engine::Point(15, -20));
  touch(TouchPhase::Ended, 7, 30, 5);
}

// Three calls are refused: a move before any began, a second began, and a cancel after the end.
// Each returns false, logs one line and reaches no delegate, which leaves three lines and two
// events.
TEST_F(Dispatcher, OutOfOrderPhasesAreRefusedWithOneLine) {
  dispatcher()->addTargetedDelegate(make("a", true), 0, false);
  EXPECT_FALSE(touch(TouchPhase::Moved, 3));
  EXPECT_TRUE(log.has("TouchDispatcher: touch 3 moved but it is not down"));
  EXPECT_TRUE(touch(TouchPhase::Began, 3));
  EXPECT_FALSE(touch(TouchPhase::Began, 3));
  EXPECT_TRUE(log.has("TouchDispatcher: touch 3 began while it is already down"));
  EXPECT_TRUE(touch(TouchPhase::Ended, 3));
  EXPECT_FALSE(touch(TouchPhase::Cancelled, 3));
  EXPECT_EQ(events, (Events{"a.began", "a.ended"}));
  EXPECT_EQ(log.texts().size(), 3u);
}

// The second call logs a failed check and adds no second entry, so a hears began once and not
// twice.
TEST_F(Dispatcher, RegisteringTwiceIsAFailedCheck) {
  RecordingDelegate* a = make("a");
  dispatcher()->addTargetedDelegate(a, 0, false);
  dispatcher()->addTargetedDelegate(a, 5, false);
  EXPECT_TRUE(log.contains("function:insertHandler"));
  touch(TouchPhase::Began, 1);
  EXPECT_EQ(events, (Events{"a.began"}));
}

}  // namespace
