// Buttons and edit boxes under real touches: the control events of every path a finger can take,
// the button's size and push scale, handlers that remove their own control, and the edit box's text
// (UTF-8 limits, password display, the order of its notifications).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/director/IMEDispatcher.h"
#include "engine/extensions/ControlButton.h"
#include "engine/extensions/EditBox.h"
#include "tests/extensions/StageFixture.h"

namespace {

using engine::Control;
using engine::ControlButton;
using engine::EditBox;
using engine::Point;
using engine::Size;
using engine::TouchPhase;

// The nine low bits set (2^9 - 1). Events are single bits, so a handler registered with this mask
// hears each event whose value is below 512.
constexpr int kAllEvents = 511;

// Takes one event bit at a time: a combined mask matches no case and becomes "?", which then shows
// up as a mismatch in a recorded sequence.
std::string eventName(int event) {
  switch (event) {
    case engine::kControlEventTouchDown: return "down";
    case engine::kControlEventTouchDragInside: return "inside";
    case engine::kControlEventTouchDragOutside: return "outside";
    case engine::kControlEventTouchDragEnter: return "enter";
    case engine::kControlEventTouchDragExit: return "exit";
    case engine::kControlEventTouchUpInside: return "up-inside";
    case engine::kControlEventTouchUpOutside: return "up-outside";
    case engine::kControlEventTouchCancel: return "cancel";
    default: return "?";
  }
}

// Shared by the button and edit box tests. Handlers capture the fixture itself, so controls must
// not fire after it is gone; the base TearDown purges the Director before the members are
// destroyed.
class Controls : public kvtest::StageTest {
 protected:
  // A 40 x 20 button centred at (50, 50): it covers 30..70 x 40..60.
  ControlButton* button() {
    ControlButton* b = ControlButton::create();
    b->setPreferredSize(Size(40, 20));
    b->setPosition(50, 50);
    stage()->addChild(b);
    // The recorder is registered before any handler a test adds, so it runs ahead of them for the
    // same event.
    b->addTargetWithActionForControlEvents(nullptr, [this](Control*, int e) { events.push_back(eventName(e)); },
                                           kAllEvents);
    return b;
  }
  // Grows for as long as a test runs; a test that checks several touch sequences has to clear it
  // between them.
  std::vector<std::string> events;
};

TEST_F(Controls, EveryPathOfATouch) {
  using P = TouchPhase;
  // With the button spanning x 30..70, the first move to 90 crosses the edge and gives only
  // "exit"; the next, to 95, is already off and gives "outside". Coming back likewise gives
  // "enter" alone, without "inside". A touch that begins at 80 is not taken, so lifting it over
  // the button reports nothing.
  const struct {
    const char* name;
    std::vector<std::pair<P, Point>> touches;
    std::vector<std::string> expected;
  } cases[] = {
      {"tap", {{P::Began, {50, 50}}, {P::Ended, {50, 50}}}, {"down", "up-inside"}},
      {"drag inside", {{P::Began, {50, 50}}, {P::Moved, {60, 55}}, {P::Ended, {60, 55}}}, {"down", "inside", "up-inside"}},
      {"slide off and lift",
       {{P::Began, {50, 50}}, {P::Moved, {90, 50}}, {P::Moved, {95, 50}}, {P::Ended, {95, 50}}},
       {"down", "exit", "outside", "up-outside"}},
      {"off and back",
       {{P::Began, {50, 50}}, {P::Moved, {90, 50}}, {P::Moved, {50, 50}}, {P::Ended, {50, 50}}},
       {"down", "exit", "enter", "up-inside"}},
      {"cancelled", {{P::Began, {50, 50}}, {P::Cancelled, {50, 50}}}, {"down", "cancel"}},
      {"began outside", {{P::Began, {80, 50}}, {P::Ended, {50, 50}}}, {}},
  };
  // One button serves all rows, so each sequence must leave it released or the next would start
  // from the wrong state.
  ControlButton* b = button();
  for (const auto& c : cases) {
    events.clear();
    for (const auto& t : c.touches) touch(t.first, t.second.x, t.second.y);
    EXPECT_EQ(events, c.expected) << c.name;
    EXPECT_FALSE(b->isPushed()) << c.name;
  }
  // A disabled button turns the touch down at Began, so the dispatcher reports it unhandled and no
  // event is recorded.
  b->setEnabled(false);
  events.clear();
  EXPECT_FALSE(touch(TouchPhase::Began, 50, 50));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(b->getState(), engine::kControlStateDisabled);
}

TEST_F(Controls, ButtonSizeAndPushScale) {
  ControlButton* b = button();
  EXPECT_EQ(b->getContentSize(), Size(40, 20));
  // Half the size is taken off the position: 50 - 20 = 30 and 50 - 10 = 40.
  EXPECT_EQ(b->boundingBox().origin, Point(30, 40)) << "placed by its centre";
  b->setScaleDef(2.f);
  EXPECT_FLOAT_EQ(b->getScale(), 2.f);
  touch(TouchPhase::Began, 50, 50);
  EXPECT_FLOAT_EQ(b->getScale(), 2.2f) << "1.1 x the default while pushed";
  EXPECT_EQ(b->getState(), engine::kControlStateHighlighted);
  // Even enlarged to 2.2, the button reaches only 50 + 20 x 2.2 = 94, so 150 is clearly off it.
  touch(TouchPhase::Moved, 150, 50);
  EXPECT_FLOAT_EQ(b->getScale(), 2.f) << "back once the finger is off";
  touch(TouchPhase::Ended, 150, 50);
  EXPECT_FLOAT_EQ(b->getScale(), 2.f);
  // Without the zoom a push leaves the default scale of 2 alone.
  b->setZoomOnTouchDown(false);
  touch(TouchPhase::Began, 50, 50);
  EXPECT_FLOAT_EQ(b->getScale(), 2.f);
  touch(TouchPhase::Ended, 50, 50);
  // A title sizes a button without a preferred size: the text plus the margins.
  ControlButton* titled = ControlButton::create("Start", "Arial", 16);
  ASSERT_NE(titled, nullptr);
  EXPECT_EQ(titled->getCurrentTitle(), "Start");
  const Size text = titled->getTitleLabel()->getContentSize();
  EXPECT_GT(text.width, 0);
  // The margins add 48 across and 24 down in total. The text is measured from the label, so the
  // check doesn't depend on the font's real metrics.
  EXPECT_EQ(titled->getContentSize(), Size(text.width + 48, text.height + 24));
  titled->setTitleForState("Held", engine::kControlStateHighlighted);
  EXPECT_EQ(titled->getTitleForState(engine::kControlStateDisabled), "Start") << "falls back to normal";
  titled->setHighlighted(true);
  // The label follows the state at once, with no touch or frame needed.
  EXPECT_EQ(titled->getTitleLabel()->getString(), "Held");
  EXPECT_EQ(ControlButton::create(nullptr, nullptr), nullptr);
  EXPECT_TRUE(log.contains("a label and a background are needed"));
}

TEST_F(Controls, TitleFontsPerStateAndTheLabelAnchor) {
  ControlButton* b = ControlButton::create("Go", "Arial", 16);
  ASSERT_NE(b, nullptr);
  // Font and size fall back separately: the disabled state is given only a size, so it shows Arial
  // at 10, while the selected state has neither and shows Arial at 16.
  b->setTitleTTFForState("Serif", engine::kControlStateHighlighted);
  b->setTitleTTFSizeForState(24, engine::kControlStateHighlighted);
  b->setTitleTTFSizeForState(10, engine::kControlStateDisabled);
  const struct {
    const char* state;
    bool highlighted, enabled, selected;
    const char* font;  // falls back to the normal state's, then to the button's own
    float size;
  } cases[] = {
      {"normal", false, true, false, "Arial", 16},
      {"highlighted", true, true, false, "Serif", 24},
      {"disabled", false, false, false, "Arial", 10},
      {"selected", false, true, true, "Arial", 16},
  };
  // All three flags are set on each pass, so no state carries over from the row before.
  for (const auto& c : cases) {
    b->setHighlighted(c.highlighted);
    b->setEnabled(c.enabled);
    b->setSelected(c.selected);
    EXPECT_EQ(b->getTitleLabel()->getFontName(), c.font) << c.state;
    EXPECT_FLOAT_EQ(b->getTitleLabel()->getFontSize(), c.size) << c.state;
  }
  b->setSelected(false);
  // NaN is listed apart because it compares false with everything, so a plain "size <= 0" test
  // would let it through. The log is cleared each time so that a message can only come from the
  // current value.
  for (float bad : {0.f, -3.f, std::nanf("")}) {
    log.clear();
    b->setTitleTTFSizeForState(bad, engine::kControlStateNormal);
    EXPECT_TRUE(log.contains("ControlButton::setTitleTTFSizeForState: size")) << bad;
  }
  // Refused sizes leave the earlier one in place.
  EXPECT_FLOAT_EQ(b->getTitleTTFSizeForState(engine::kControlStateNormal), 16);
  // The title sits at the anchor's fraction of the button, on its own anchor.
  b->setPreferredSize(Size(100, 40));
  b->setLabelAnchorPoint(Point(0, 0.5f));
  // 0 x 100 = 0 across and 0.5 x 40 = 20 up.
  EXPECT_EQ(b->getTitleLabel()->getPosition(), Point(0, 20));
  EXPECT_EQ(b->getTitleLabel()->getAnchorPoint(), Point(0, 0.5f));
}

// Both handlers change what the running dispatch depends on: the first takes the button out of its
// parent, the second drops the whole handler list, recorder included. The second still uses the
// sender, so the control has to outlive its removal until the dispatch ends.
TEST_F(Controls, HandlersMayRemoveTheirControlOrItsHandlers) {
  ControlButton* b = button();
  b->addTargetWithActionForControlEvents(nullptr, [](Control* sender, int) { sender->removeFromParent(); },
                                         engine::kControlEventTouchDown);
  b->addTargetWithActionForControlEvents(
      nullptr, [](Control* sender, int) { sender->removeTargetWithActionForControlEvents(nullptr, kAllEvents); },
      engine::kControlEventTouchDown);
  touch(TouchPhase::Began, 50, 50);  // the button leaves the scene during its own down event
  touch(TouchPhase::Ended, 50, 50);
  frame();
  // Only the first entry is checked; it was recorded before either handler ran.
  EXPECT_EQ(events.front(), "down");
  EXPECT_EQ(stage()->getChildrenCount(), 0u);
}

// Sending 3 is split into bits 1 and 2, lowest first. Bit 1 matches only the mask 3, giving a1;
// bit 2 matches both masks and runs them in the order they were added, giving a2, b2.
TEST_F(Controls, SendsEachBitToItsOwnHandlersInOrder) {
  Control* c = Control::create();
  std::vector<std::string> got;
  c->addTargetWithActionForControlEvents(nullptr, [&](Control*, int e) { got.push_back("a" + std::to_string(e)); }, 3);
  c->addTargetWithActionForControlEvents(nullptr, [&](Control*, int e) { got.push_back("b" + std::to_string(e)); }, 2);
  c->sendActionsForControlEvents(3);
  EXPECT_EQ(got, (std::vector<std::string>{"a1", "a2", "b2"}));
}

class EditBoxes : public Controls {
 protected:
  // A 100 x 30 box centred at (60, 40) whose notifications are recorded.
  EditBox* box() {
    EditBox* b = EditBox::create(Size(100, 30), nullptr);
    b->setPosition(60, 40);
    stage()->addChild(b);
    // Set before the delegate is attached, because the recorder's callbacks use this pointer
    // without checking it. One recorder serves every box, so the notifications of two boxes would
    // mix.
    recorder_.names = &names;
    b->setDelegate(&recorder_);
    return b;
  }
  // Down and up at the same spot, which is what gives a box the focus.
  void tap(float x, float y) {
    touch(TouchPhase::Began, x, y);
    touch(TouchPhase::Ended, x, y);
  }
  struct Recorder : engine::EditBoxDelegate {
    std::vector<std::string>* names = nullptr;
    void editBoxEditingDidBegin(EditBox*) override { names->push_back("began"); }
    void editBoxEditingDidEnd(EditBox*) override { names->push_back("ended"); }
    void editBoxTextChanged(EditBox*, const std::string& t) override { names->push_back("changed:" + t); }
    void editBoxReturn(EditBox*) override { names->push_back("return"); }
  } recorder_;
  std::vector<std::string> names;
};

TEST_F(EditBoxes, ATapFocusesTypingEditsReturnEnds) {
  EditBox* b = box();
  auto* ime = engine::IMEDispatcher::sharedDispatcher();
  EXPECT_FALSE(ime->dispatchInsertText("x")) << "nothing focused yet";
  tap(60, 40);
  EXPECT_TRUE(b->isEditing());
  // One insert gives one change notification, however many characters it holds.
  EXPECT_TRUE(ime->dispatchInsertText("hé"));
  EXPECT_TRUE(ime->dispatchInsertText("!"));
  // Deleting removes a whole character: "é" is two bytes in UTF-8, and dropping one would leave
  // broken text instead of "h".
  EXPECT_TRUE(ime->dispatchDeleteBackward());
  EXPECT_TRUE(ime->dispatchDeleteBackward());
  EXPECT_TRUE(ime->dispatchReturn());
  EXPECT_FALSE(b->isEditing());
  EXPECT_EQ(b->getText(), "h");
  // The return is reported before the editing ends.
  EXPECT_EQ(names, (std::vector<std::string>{"began", "changed:hé", "changed:hé!", "changed:hé", "changed:h", "return",
                                              "ended"}));
  EXPECT_FALSE(ime->dispatchInsertText("y")) << "the keyboard went with the return";
}

// A limit of 0 means none. Others count characters, not bytes: 3 keeps "日本語", which is nine bytes,
// and 2 keeps "a€", which is four.
TEST_F(EditBoxes, MaxLengthCountsCharactersAndPasswordsShowStars) {
  const struct {
    int max;
    std::string typed, kept;
  } cases[] = {
      {0, "abc", "abc"}, {3, "abcdef", "abc"}, {3, "日本語テキスト", "日本語"}, {2, "a€b", "a€"}, {5, "ab", "ab"},
  };
  EditBox* b = box();
  for (const auto& c : cases) {
    b->setMaxLength(c.max);
    b->setText(c.typed);
    EXPECT_EQ(b->getText(), c.kept) << c.max << " " << c.typed;
  }
  // Typing past the limit changes nothing and says nothing.
  b->setMaxLength(2);
  b->setText("");
  tap(60, 40);
  auto* ime = engine::IMEDispatcher::sharedDispatcher();
  ime->dispatchInsertText("ü");
  // One place is left, so the insert is cut to "日" and still counts as a change; the "x" after it
  // finds no room.
  ime->dispatchInsertText("日本");
  ime->dispatchInsertText("x");
  EXPECT_EQ(b->getText(), "ü日");
  // The names are not cleared in this test, so the count also shows that the setText calls above
  // notified nobody.
  EXPECT_EQ(names.size(), 3u);  // began and two changes
  b->setInputFlag(engine::kEditBoxInputFlagPassword);
  // One star for each character, though the two take five bytes.
  EXPECT_EQ(b->getDisplayedText(), "**");
  EXPECT_EQ(b->getTextLabel()->getString(), "**");
  b->setInputFlag(engine::kEditBoxInputFlagSensitive);
  EXPECT_EQ(b->getTextLabel()->getString(), "ü日");
  b->setText("");
  b->setPlaceHolder("name");
  // The placeholder appears in the same label as the text, once the text is empty.
  EXPECT_EQ(b->getTextLabel()->getString(), "name");
}

TEST_F(EditBoxes, SafeUninitialisedAndWhenRemovedWhileEditing) {
  // Made with new and never initialised, so the test holds the reference and must release it. The
  // added "d" and the deletion cancel out, leaving "abc".
  EditBox* bare = new EditBox();
  bare->setText("abc");
  bare->insertText("d");
  bare->deleteBackward();
  bare->insertReturn();
  EXPECT_EQ(bare->getDisplayedText(), "abc");
  bare->release();
  EditBox* b = box();
  tap(60, 40);
  b->removeFromParent();  // leaving the scene ends the editing and lets the keyboard go
  // The box may be gone after its removal, so the checks go through the dispatcher and the
  // recorded names, not through the pointer.
  EXPECT_EQ(engine::IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
  EXPECT_EQ(names.back(), "ended");
}

}  // namespace
