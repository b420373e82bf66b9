// Text input: routes typed text, backspace and return from whatever produces them (a desktop window,
// a host script) to the one delegate that has the keyboard, such as a focused edit box. Engine thread
// only; leans on the engine's log.
#pragma once

#include <string>

namespace engine {

// Receives text input while attached. Detaches itself when destroyed, so a dispatcher never keeps
// a delegate that is gone.
class IMEDelegate {
 public:
  virtual ~IMEDelegate();
  // UTF-8 text, never empty.
  virtual void insertText(const std::string& text) = 0;
  virtual void deleteBackward() = 0;
  // The return key.
  virtual void insertReturn() = 0;
};

class IMEDispatcher {
 public:
  static IMEDispatcher* sharedDispatcher();

  // The delegate that receives input from now on (one at a time: attaching another replaces it).
  void attachDelegate(IMEDelegate* delegate);
  // Only the attached delegate is detached; any other pointer is left alone.
  void detachDelegate(IMEDelegate* delegate);
  IMEDelegate* getAttachedDelegate() const { return delegate_; }

  // Each delivers to the attached delegate and tells whether one took it. Text must be non-empty
  // UTF-8 without control characters; other text is refused with false and one log line.
  bool dispatchInsertText(const std::string& text);
  bool dispatchDeleteBackward();
  bool dispatchReturn();

 private:
  IMEDispatcher() = default;
  IMEDelegate* delegate_ = nullptr;
};

}  // namespace engine
