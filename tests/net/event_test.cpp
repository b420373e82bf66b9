/*
 * Checks the order in which an event set calls its subscribers, what the two kinds of fire return,
 * and what happens when a subscriber alters the set in the middle of a fire. A board wires
 * listeners to one event, and they append their names to a list the board owns, so a case compares
 * that list with the expected order. Listeners can also run an action while they are being called,
 * which is how the re-entrant cases unsubscribe, subscribe, clear, destroy or fire again from
 * inside a walk.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/orvane/net/EventSet.h"
#include "framework/orvane/net/MemberFunctionSlot.h"

namespace {

// A subscriber that records its name and then does whatever the case asks of it.
struct Listener {
  std::string name;
  std::vector<std::string>* calls;
  bool result = true;
  std::function<void()> action = nullptr;

  // The name is recorded before the action runs, so a nested fire started by the action appends
  // its names after this one.
  bool on(const EventArgs&) {
    calls->push_back(name);
    if (action) action();
    return result;
  }
  // Two slots made here for one listener hold the same method and object, which is what lets a
  // separate pattern slot match the subscribed one. The caller passes the raw pointer on to
  // SubscribeEvent and does not delete it.
  SubscriberSlot* slot() { return new SubscriberSlot(new MemberFunctionSlot<Listener>(&Listener::on, this)); }
};

// An event set with A, B and C subscribed to "E", in that order.
struct Board {
  // Member order matters: the listeners keep a pointer to this list, and the set's slots keep
  // pointers to the listeners. Members are destroyed in reverse, so the set goes first and the
  // list last.
  std::vector<std::string> calls;
  Listener a{"A", &calls}, b{"B", &calls}, c{"C", &calls}, d{"D", &calls};
  std::unique_ptr<EventSet> set = std::make_unique<EventSet>();

  Board() {
    for (Listener* l : {&a, &b, &c}) set->SubscribeEvent("E", l->slot());
  }
  // The pattern lives on the stack and only describes what to remove; it is a different object
  // from the slot that was subscribed.
  void unsubscribe(Listener& who) {
    SubscriberSlot pattern(new MemberFunctionSlot<Listener>(&Listener::on, &who));
    set->UnSubscribeEvent("E", pattern);
  }
  std::vector<std::string> fire() {
    calls.clear();
    EventArgs args;
    set->FireEvent("E", args);
    // Returns a copy, as the next fire clears the list. The list belongs to the board, so it can
    // be read even if an action has destroyed the set.
    return calls;
  }
};

using Calls = std::vector<std::string>;

TEST(Event, FiresLastSubscribedFirst) {
  Board t;
  EXPECT_EQ(t.fire(), (Calls{"C", "B", "A"}));
}

TEST(Event, FireMutualStopsAtTheFirstRefusal) {
  Board t;
  t.b.result = false;
  EventArgs args;
  EXPECT_FALSE(t.set->FireMutualEvent("E", args));
  EXPECT_EQ(t.calls, (Calls{"C", "B"}));
  // With no subscriber there is nobody to refuse, so the answer is true.
  EXPECT_TRUE(t.set->FireMutualEvent("none", args));
}

TEST(Event, UnknownNames) {
  Board t;
  EventArgs args;
  EXPECT_FALSE(t.set->FireEvent("never", args));
  EXPECT_EQ(t.set->GetEvent("never", false), nullptr) << "firing creates no event";
  SubscriberSlot pattern(new MemberFunctionSlot<Listener>(&Listener::on, &t.a));
  // Unlike firing, unsubscribing under an unknown name leaves an empty event behind, and it
  // reports true although nothing matched.
  EXPECT_TRUE(t.set->UnSubscribeEvent("other", pattern));
  ASSERT_NE(t.set->GetEvent("other", false), nullptr);
  EXPECT_EQ(t.set->GetEvent("other", false)->GetSubscriberCount(), 0u);
}

TEST(Event, PatternSlotRemovesTheMatchingSubscriber) {
  Board t;
  t.unsubscribe(t.b);
  EXPECT_EQ(t.fire(), (Calls{"C", "A"}));
  EXPECT_EQ(t.set->GetEvent("E", false)->GetSubscriberCount(), 2u);
}

TEST(Event, FireEventReportsWhetherASubscriberHandledIt) {
  Board t;
  EventArgs args;
  // The listeners all return true here, yet the result is false: FireEvent answers from the
  // handled field of the arguments, not from the handlers' return values.
  EXPECT_FALSE(t.set->FireEvent("E", args));
  t.a.action = [&args] { args.handled = 1; };
  EXPECT_TRUE(t.set->FireEvent("E", args));
}

// What one subscriber does to the event, once, while it is being fired; who is called then and on
// the next fire.
TEST(Event, SubscribersMayChangeTheEventWhileItFires) {
  struct Case {
    const char* name;
    // A pointer to member, because each case gets a fresh board and the actor must be looked up in
    // that one.
    Listener Board::*actor;
    std::function<void(Board&)> act;
    Calls first, second;
  };
  const std::vector<Case> cases = {
      {"unsubscribes itself", &Board::c, [](Board& t) { t.unsubscribe(t.c); }, {"C", "B", "A"}, {"B", "A"}},
      {"unsubscribes one not yet called", &Board::c, [](Board& t) { t.unsubscribe(t.a); }, {"C", "B"}, {"C", "B"}},
      {"unsubscribes one already called", &Board::b, [](Board& t) { t.unsubscribe(t.c); }, {"C", "B", "A"},
       {"B", "A"}},
      {"the first unsubscribes itself", &Board::a, [](Board& t) { t.unsubscribe(t.a); }, {"C", "B", "A"}, {"C", "B"}},
      {"unsubscribes everyone", &Board::b,
       [](Board& t) {
         for (Listener* l : {&t.a, &t.b, &t.c}) t.unsubscribe(*l);
       },
       {"C", "B"}, {}},
      {"subscribes another", &Board::b, [](Board& t) { t.set->SubscribeEvent("E", t.d.slot()); }, {"C", "B", "A"},
       {"D", "C", "B", "A"}},
      {"clears the events", &Board::b, [](Board& t) { t.set->ClearEvent(); }, {"C", "B"}, {}},
      {"destroys the set", &Board::b, [](Board& t) { t.set.reset(); }, {"C", "B"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board t;
    bool once = true;
    (t.*c.actor).action = [&] {
      // Limits the change to the first fire. Otherwise the second fire would repeat it, and the
      // subscribing case would add D twice.
      if (once) {
        once = false;
        c.act(t);
      }
    };
    EXPECT_EQ(t.fire(), c.first);
    // The case that destroys the set leaves nothing to fire a second time.
    if (t.set) {
      EXPECT_EQ(t.fire(), c.second);
    }
  }
}

TEST(Event, NestedFireFreesRemovedSlotsOnlyAfterTheOutermost) {
  Board t;
  bool nested = false;
  t.b.action = [&] {
    if (nested) return;
    nested = true;
    t.unsubscribe(t.b);
    EventArgs args;
    t.set->FireEvent("E", args);  // B is gone for the inner walk, while its slot is still running
  };
  EventArgs args;
  t.set->FireEvent("E", args);
  // The outer walk calls C and B; B removes itself and fires, giving C and A; then the outer walk
  // resumes after B and calls A once more.
  EXPECT_EQ(t.calls, (Calls{"C", "B", "C", "A", "A"}));
}

}  // namespace
