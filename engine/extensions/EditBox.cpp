/*
 * Edits a string through the engine's keyboard dispatcher and mirrors it in a label. A tap,
 * arriving as the button's touch-up-inside event, attaches the box to the dispatcher; typed text,
 * backspace and return then come in as delegate calls, which do nothing unless editing is on.
 * Edits go through setText, which cuts and redraws, and notify reports them to the delegate first
 * and the script handler second. Return or leaving the scene detaches the box again.
 */
#include "engine/extensions/EditBox.h"

#include <utility>

#include "engine/script/LuaEngine.h"
#include "engine/text/Utf8.h"

namespace engine {

namespace {

// The first `count` characters of text (all of it when count <= 0).
std::string cutToCharacters(const std::string& text, int count) {
  if (count <= 0) return text;
  size_t pos = 0;
  // Steps by whole characters, so a multi-byte one is not split: two characters of "héllo" end at
  // byte 3.
  for (int n = 0; n < count && pos < text.size(); ++n) utf8::next(text.data(), text.size(), pos);
  return text.substr(0, pos);
}

}  // namespace

EditBox* EditBox::create(const Size& size, Node* backgroundSprite) {
  return createInitializedWith<EditBox>(
      [&](EditBox* box) { return box->initWithSizeAndBackgroundSprite(size, backgroundSprite); });
}

EditBox::~EditBox() {
  // The dispatcher must not be left with a pointer to a destroyed box.
  IMEDispatcher::sharedDispatcher()->detachDelegate(this);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Node* backgroundSprite) {
  if (!initWithBackgroundSprite(backgroundSprite)) return false;
  setZoomOnTouchDown(false);
  setPreferredSize(size);
  label_ = LabelTTF::create("", fontName_, fontSize_);
  if (!label_) return false;
  label_->setAnchorPoint(Point(0, 0.5f));
  addChild(label_, 2);
  addTargetWithActionForControlEvents(this, [](Control* sender, int event) {
    static_cast<EditBox*>(sender)->touchDownAction(sender, event);
  }, kControlEventTouchUpInside);
  // Repeated after setPreferredSize because the label exists only now and setContentSize is what
  // places it.
  setContentSize(size);
  return true;
}

void EditBox::registerScriptEditBoxHandler(ScriptHandler handler) { scriptHandler_ = std::move(handler); }

void EditBox::unregisterScriptEditBoxHandler() { scriptHandler_.reset(); }

void EditBox::setText(const std::string& text) {
  // Sends no event, so callers that act for the user compare or notify themselves.
  text_ = cutToCharacters(text, maxLength_);
  showText();
}

void EditBox::setFont(const std::string& name, float size) {
  // Shows at once only if there is text; an empty box is drawn with the placeholder's font.
  fontName_ = name;
  fontSize_ = size;
  showText();
}

void EditBox::setFontName(const std::string& name) { setFont(name, fontSize_); }
void EditBox::setFontSize(float size) { setFont(fontName_, size); }

void EditBox::setFontColor(const Color3B& color) {
  fontColor_ = color;
  showText();
}

void EditBox::setPlaceholderFont(const std::string& name, float size) {
  placeholderFontName_ = name;
  placeholderFontSize_ = size;
  showText();
}

void EditBox::setPlaceholderFontName(const std::string& name) { setPlaceholderFont(name, placeholderFontSize_); }
void EditBox::setPlaceholderFontSize(float size) { setPlaceholderFont(placeholderFontName_, size); }

void EditBox::setPlaceholderFontColor(const Color3B& color) {
  placeholderColor_ = color;
  showText();
}

void EditBox::setPlaceHolder(const std::string& text) {
  placeHolder_ = text;
  showText();
}

void EditBox::setMaxLength(int length) {
  maxLength_ = length;
  // Runs the current text through the cut again, without a "changed" event.
  setText(text_);
}

void EditBox::setInputFlag(int flag) {
  inputFlag_ = flag;
  showText();
}

void EditBox::setContentSize(const Size& size) {
  ControlButton::setContentSize(size);
  // The label's anchor is its left middle, so this leaves 4 units of padding and centres it
  // vertically.
  if (label_) label_->setPosition(Point(4, size.height / 2));
}

void EditBox::onExit() {
  // Done before the base class exits, so the keyboard is let go and "ended" is sent first.
  if (editing_) endEditing();
  ControlButton::onExit();
}

void EditBox::touchDownAction(Object*, int) {
  // A tap during editing must not send a second "began".
  if (editing_ || !label_) return;
  editing_ = true;
  IMEDispatcher::sharedDispatcher()->attachDelegate(this);
  notify("began");
}

std::string EditBox::getDisplayedText() const {
  if (text_.empty()) return placeHolder_;
  if (inputFlag_ != kEditBoxInputFlagPassword) return text_;
  return std::string(utf8::count(text_.data(), text_.size()), '*');
}

void EditBox::showText() {
  if (!label_) return;
  // The same emptiness test as in getDisplayedText, so font, colour and string switch together.
  const bool placeholder = text_.empty();
  label_->setFontName(placeholder ? placeholderFontName_ : fontName_);
  label_->setFontSize(placeholder ? placeholderFontSize_ : fontSize_);
  label_->setColor(placeholder ? placeholderColor_ : fontColor_);
  label_->setString(getDisplayedText());
}

void EditBox::insertText(const std::string& text) {
  if (!editing_) return;
  const std::string before = text_;
  setText(text_ + text);
  // At the limit the cut can undo the insertion: with a maximum of 3, "abc" plus "d" is "abc"
  // again and no event goes out.
  if (text_ != before) notify("changed");
}

void EditBox::deleteBackward() {
  if (!editing_ || text_.empty()) return;
  // Walks from the front to find where the last character starts. For "aé" pos goes 0, 1, 3 and
  // last ends at 1, leaving "a".
  size_t pos = 0, last = 0;
  while (pos < text_.size()) {
    last = pos;
    utf8::next(text_.data(), text_.size(), pos);
  }
  setText(text_.substr(0, last));
  notify("changed");
}

void EditBox::insertReturn() {
  if (!editing_) return;
  retain();  // a handler may remove the box
  notify("return");
  endEditing();
  release();
}

void EditBox::endEditing() {
  // Cleared before the event, so a handler asking isEditing gets false.
  editing_ = false;
  IMEDispatcher::sharedDispatcher()->detachDelegate(this);
  notify("ended");
}

void EditBox::notify(const char* name) {
  // Holds the box through both calls, since the delegate may drop it before the script handler
  // runs.
  retain();
  const std::string event(name);
  if (delegate_) {
    if (event == "began") delegate_->editBoxEditingDidBegin(this);
    if (event == "changed") delegate_->editBoxTextChanged(this, text_);
    if (event == "return") delegate_->editBoxReturn(this);
    if (event == "ended") delegate_->editBoxEditingDidEnd(this);
  }
  if (LuaEngine* scripts = scriptHandler_.engine()) scripts->executeEvent(scriptHandler_.get(), name, this, "EditBox");
  release();
}

}  // namespace engine
