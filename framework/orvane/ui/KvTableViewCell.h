// A row of the game's table view: the engine's cell plus free text for scripts and the row it last
// showed, so a data source can ask for its old cell back when the row returns.
#pragma once

#include <string>

#include "engine/extensions/TableViewCell.h"

class KvTableViewCell : public engine::TableViewCell {
 public:
  static KvTableViewCell* create();

  void setIdentify(const char* text) { identify_ = text ? text : ""; }
  const char* getIdentify() const { return identify_.c_str(); }
  // Set by the table when the cell goes to the recycling queue.
  void setIndex(int index) { index_ = index; }
  int getIndex() const { return index_; }

 private:
  std::string identify_;
  int index_ = 0;
};
