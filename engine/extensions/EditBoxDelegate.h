// What an edit box tells its owner as the player edits it.
#pragma once

#include <string>

namespace engine {

class EditBox;

class EditBoxDelegate {
 public:
  virtual ~EditBoxDelegate() = default;
  virtual void editBoxEditingDidBegin(EditBox* box) { (void)box; }
  virtual void editBoxEditingDidEnd(EditBox* box) { (void)box; }
  virtual void editBoxTextChanged(EditBox* box, const std::string& text) { (void)box, (void)text; }
  virtual void editBoxReturn(EditBox* box) = 0;
};

}  // namespace engine
