/*
 * Grows a rich text by appending: parseText turns mark-up into runs, the shared font manager flows
 * them into batchNodes_ with cursor_ passed along, and new nodes become children. Both containers
 * live from one append to the next, which is how later text continues after earlier text. clear
 * replaces them to start afresh, and onExit ends with both null, the state in which parseText
 * ignores text.
 */
#include "framework/orvane/ui/KvRichBox.h"

#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "engine/gl/ShaderCache.h"
#include "engine/scene/Sprite.h"
#include "framework/orvane/ui/KvRichBoxMarkup.h"
#include "framework/orvane/ui/KvSharedFontManager.h"

KvRichBox* KvRichBox::create() {
  auto* box = new KvRichBox();
  if (!box->init()) {
    box->release();
    return nullptr;
  }
  box->autorelease();
  return box;
}

KvRichBox::KvRichBox() {
  freshContainers();
  setOpacityModifyRGB(true);
}

KvRichBox::~KvRichBox() {
  // The pointers are null here when the box has left the scene, because onExit has already given
  // up its references.
  if (batchNodes_) batchNodes_->release();
  if (cursor_) cursor_->release();
}

void KvRichBox::freshContainers() {
  if (batchNodes_) batchNodes_->release();
  if (cursor_) cursor_->release();
  batchNodes_ = engine::Array::create();
  batchNodes_->retain();
  cursor_ = engine::Sprite::create();
  cursor_->retain();
}

bool KvRichBox::init() {
  if (!KvBaseControl::init()) return false;
  setTouchEnabled(true);
  setShaderProgram(engine::ShaderCache::sharedShaderCache()->programForKey(engine::kShaderPositionTextureColor));
  return true;
}

void KvRichBox::appendFormatText(const char* text) {
  if (text) parseText(text);
}

void KvRichBox::parseText(const char* text) {
  if (!batchNodes_ || !cursor_) {
    engine::log("KvRichBox: text appended after the box left the scene; ignored");
    return;
  }
  // Holds the runs of the latest append alone; earlier ones survive just as laid-out nodes.
  lastRuns_ = KvRichBoxMarkup::parse(text);
  const engine::Size size = KvSharedFontManager::sharedKvSharedFontManager()->updateRichTextBatchNodeSprite(
      lastRuns_, batchNodes_, dimensions_, cursor_);
  setContentSize(size);
  for (engine::Object* o : batchNodes_->data()) {
    auto* node = static_cast<engine::Node*>(o);
    // Nodes from earlier appends already have a parent and are skipped.
    if (!node->getParent()) addChild(node);
  }
}

void KvRichBox::clear() {
  lastRuns_.clear();
  // A new array and cursor make the next append start from the beginning. The content size stays
  // as it was; clearAll zeroes it too.
  freshContainers();
  removeAllChildrenWithCleanup(true);
  setTouchEnabled(false);
}

void KvRichBox::clearAll() {
  clear();
  setContentSize(engine::Size(0, 0));
}

void KvRichBox::setClickHandle(engine::Object* target, ClickHandler callback) {
  clickTarget_ = target;
  clickHandler_ = std::move(callback);
}

void KvRichBox::onExit() {
  KvBaseControl::onExit();
  // clear() creates new containers, so the two releases below never meet null, even on a second
  // exit.
  clear();
  batchNodes_->release();
  batchNodes_ = nullptr;
  cursor_->release();
  cursor_ = nullptr;
}

// A touch on the box is not claimed: what a click on rich text does is the game's to decide.
bool KvRichBox::ccTouchBegan(engine::Touch*, engine::TouchEvent*) { return false; }
