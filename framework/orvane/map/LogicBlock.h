// The walkability grid: one byte per 16 x 16-pixel logic cell, 0 free, anything else blocked.
// Shared by the path finder, every timed path and the script queries; leans only on IntPoint.
#pragma once

#include <memory>

#include "framework/orvane/map/IntPoint.h"

namespace cmap {

class LogicBlock {
 public:
  LogicBlock() = default;
  virtual ~LogicBlock();
  LogicBlock(const LogicBlock&) = delete;
  LogicBlock& operator=(const LogicBlock&) = delete;

  virtual int GetSizeW() const;
  virtual int GetSizeH() const;
  // Null while the grid is empty; otherwise GetSizeW() x GetSizeH() bytes, row-major.
  virtual const unsigned char* GetBlockData() const;
  virtual bool IsBlock(int x, int y) const;
  virtual bool IsValid(int x, int y) const;
  virtual bool IsBlock(IntPoint const& p) const;
  virtual bool IsValid(IntPoint const& p) const;
  virtual bool HaveBlock(IntPoint const& from, IntPoint const& to) const;
  // First blocked cell on the line from `from` towards `to`.
  virtual bool FirstBlock(IntPoint const& from, IntPoint const& to, IntPoint& out) const;
  // First free cell on the line from `to` back towards `from`.
  virtual bool LastNotBlock(IntPoint const& from, IntPoint const& to, IntPoint& out) const;

  // Marks the outermost ring of cells blocked.
  void InitAreaLimit();

  // Replaces the grid with width x height cells taken from the first `count` bytes; cells beyond
  // them stay blocked. A negative size or one whose cell count does not fit an int empties the
  // grid and reports false (one log line). The buffer is reused when it is large enough.
  bool SetBlockData(int width, int height, const unsigned char* bytes, int count);

  // Expires whenever the grid's contents change or the grid is destroyed, so holders of GetBlockData() can tell that
  // their pointer and size are stale.
  std::weak_ptr<const void> GetDataToken() const { return m_dataToken; }
  // Expires only when the grid is destroyed.
  std::weak_ptr<const void> GetLifeToken() const { return m_lifeToken; }

 private:
  std::unique_ptr<unsigned char[]> m_data;
  int m_capacity = 0;
  int m_width = 0;
  int m_height = 0;
  std::shared_ptr<const int> m_dataToken = std::make_shared<const int>(0);
  std::shared_ptr<const int> m_lifeToken = std::make_shared<const int>(0);
};

}  // namespace cmap
