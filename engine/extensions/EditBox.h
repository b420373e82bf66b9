// A one-line text field with no native keyboard: a tap gives it the keyboard (the engine's text
// input), typed text and backspace edit it, return ends the editing. Text is cut to the maximum
// length counted in UTF-8 characters; a password box shows one '*' per character. The script
// handler is called as fn(name, box) with "began", "changed", "return", "ended".
#pragma once

#include <string>

#include "engine/director/IMEDispatcher.h"
#include "engine/extensions/ControlButton.h"
#include "engine/extensions/EditBoxDelegate.h"
#include "engine/script/ScriptHandler.h"

namespace engine {

enum {
  kKeyboardReturnTypeDefault = 0,
  kKeyboardReturnTypeDone = 1,
  kKeyboardReturnTypeSend = 2,
  kKeyboardReturnTypeSearch = 3,
  kKeyboardReturnTypeGo = 4,
};

enum {
  kEditBoxInputModeAny = 0,
  kEditBoxInputModeEmailAddr = 1,
  kEditBoxInputModeNumeric = 2,
  kEditBoxInputModePhoneNumber = 3,
  kEditBoxInputModeUrl = 4,
  kEditBoxInputModeDecimal = 5,
  kEditBoxInputModeSingleLine = 6,
};

enum {
  kEditBoxInputFlagPassword = 0,
  kEditBoxInputFlagSensitive = 1,
  kEditBoxInputFlagInitialCapsWord = 2,
  kEditBoxInputFlagInitialCapsSentence = 3,
  kEditBoxInputFlagInitialCapsAllCharacters = 4,
};

class EditBox : public ControlButton, public IMEDelegate {
 public:
  // A null background is allowed (a bare field).
  static EditBox* create(const Size& size, Node* backgroundSprite);
  ~EditBox() override;
  bool initWithSizeAndBackgroundSprite(const Size& size, Node* backgroundSprite);

  void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
  EditBoxDelegate* getDelegate() const { return delegate_; }
  // The box now holds the handler number; the previous one is freed.
  // Replaces the handler; the one before is freed, as is the last with the box.
  void registerScriptEditBoxHandler(ScriptHandler handler);
  void unregisterScriptEditBoxHandler();
  int getScriptEditBoxHandler() const { return scriptHandler_.get(); }

  // Cut to the maximum length; no event.
  void setText(const std::string& text);
  const std::string& getText() const { return text_; }
  void setFont(const std::string& name, float size);
  void setFontName(const std::string& name);
  void setFontSize(float size);
  void setFontColor(const Color3B& color);
  void setPlaceholderFont(const std::string& name, float size);
  void setPlaceholderFontName(const std::string& name);
  void setPlaceholderFontSize(float size);
  void setPlaceholderFontColor(const Color3B& color);
  void setPlaceHolder(const std::string& text);
  const std::string& getPlaceHolder() const { return placeHolder_; }
  void setInputMode(int mode) { inputMode_ = mode; }
  int getInputMode() const { return inputMode_; }
  // 0 or below: no limit. Cuts the current text.
  void setMaxLength(int length);
  int getMaxLength() const { return maxLength_; }
  void setInputFlag(int flag);
  int getInputFlag() const { return inputFlag_; }
  void setReturnType(int type) { returnType_ = type; }
  int getReturnType() const { return returnType_; }
  void setContentSize(const Size& size) override;
  void onExit() override;
  void keyboardWillShow() {}
  void keyboardDidShow() {}
  void keyboardWillHide() {}
  void keyboardDidHide() {}
  // Gives the box the keyboard (what a tap does).
  void touchDownAction(Object* sender, int event);
  bool isEditing() const { return editing_; }
  // What the field shows: the text, '*'s for a password, or the placeholder.
  std::string getDisplayedText() const;
  LabelTTF* getTextLabel() const { return label_; }

  void insertText(const std::string& text) override;
  void deleteBackward() override;
  void insertReturn() override;

 private:
  void endEditing();
  void notify(const char* name);
  void showText();

  std::string text_;
  std::string placeHolder_;
  std::string fontName_ = "Arial";
  float fontSize_ = 20.f;
  Color3B fontColor_ = Color3B(255, 255, 255);
  std::string placeholderFontName_ = "Arial";
  float placeholderFontSize_ = 20.f;
  Color3B placeholderColor_ = Color3B(160, 160, 160);
  LabelTTF* label_ = nullptr;  // a child
  EditBoxDelegate* delegate_ = nullptr;
  ScriptHandler scriptHandler_;
  int maxLength_ = 0;
  int inputMode_ = kEditBoxInputModeSingleLine;
  // 0 is the password flag, so a plain box starts with another one.
  int inputFlag_ = kEditBoxInputFlagInitialCapsAllCharacters;
  int returnType_ = kKeyboardReturnTypeDefault;
  bool editing_ = false;
};

}  // namespace engine
