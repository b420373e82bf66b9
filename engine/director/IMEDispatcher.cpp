/*
 * Passes typed text, backspace and return to the one attached delegate, and refuses text that is
 * not well-formed UTF-8 or holds control characters. The dispatcher keeps a plain pointer without
 * owning the delegate, and the delegate's destructor detaches it so that the pointer does not
 * dangle.
 */
#include "engine/director/IMEDispatcher.h"

#include "engine/base/Log.h"

namespace engine {
namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) and no C0/C1
// controls or DEL: the keys that edit (backspace, return) have their own calls.
bool isTypedText(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned cp = *p;
    int extra = 0;
    if (cp < 0x80) {
      extra = 0;
    } else if (cp >= 0xC2 && cp <= 0xDF) {
      extra = 1, cp &= 0x1F;
    } else if (cp >= 0xE0 && cp <= 0xEF) {
      extra = 2, cp &= 0x0F;
    } else if (cp >= 0xF0 && cp <= 0xF4) {
      extra = 3, cp &= 0x07;
    } else {
      // Reached by stray continuation bytes (0x80 to 0xBF), by 0xC0 and 0xC1, which could start
      // nothing but overlong forms, and by 0xF5 and up, which lie past U+10FFFF.
      return false;
    }
    // Checked before the continuation bytes are read: a final 0xC3 leaves end - p at 1 with extra
    // at 1, so the text is cut short and refused.
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      // For 0xC3 0xA9 the lead leaves 0x03, and (0x03 << 6) | 0x29 gives 0xE9.
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The smallest code point that needs each number of continuation bytes. 0xE0 0x80 0x80 decodes
    // to 0, below 0x800, and is refused as overlong.
    static const unsigned kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
    p += extra + 1;
  }
  return true;
}

}  // namespace

IMEDelegate::~IMEDelegate() { IMEDispatcher::sharedDispatcher()->detachDelegate(this); }

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
  static IMEDispatcher dispatcher;
  return &dispatcher;
}

void IMEDispatcher::attachDelegate(IMEDelegate* delegate) { delegate_ = delegate; }

void IMEDispatcher::detachDelegate(IMEDelegate* delegate) {
  if (delegate && delegate == delegate_) delegate_ = nullptr;
}

bool IMEDispatcher::dispatchInsertText(const std::string& text) {
  if (text.empty() || !isTypedText(text)) {
    log("IMEDispatcher: text of %zu bytes refused (empty, not UTF-8 or a control character)", text.size());
    return false;
  }
  if (!delegate_) return false;
  delegate_->insertText(text);
  return true;
}

bool IMEDispatcher::dispatchDeleteBackward() {
  if (!delegate_) return false;
  delegate_->deleteBackward();
  return true;
}

bool IMEDispatcher::dispatchReturn() {
  if (!delegate_) return false;
  delegate_->insertReturn();
  return true;
}

}  // namespace engine
