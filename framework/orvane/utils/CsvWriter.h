// Builds one CSV row: each value is appended followed by a comma, without quoting.
#pragma once

#include <string>

class CsvWriter {
 public:
  void WriteStr(const std::string& text);
  void WriteInt(int value);
  void WriteFloat(float value);
  // The row without its trailing comma; the writer keeps its content, so a second call gives the
  // same text.
  std::string GetRowStr() const;
  void Clear();

 private:
  std::string m_row;
};
