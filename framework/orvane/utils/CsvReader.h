// One CSV data row keyed by column name, with typed reads that fall back to a default.
#pragma once

#include <map>
#include <string>

class CsvReader {
 public:
  using Row = std::map<std::string, std::string>;

  explicit CsvReader(const Row& row) : m_row(row) {}

  // The field's text, or null when the row has no such column.
  const std::string* getVal(const std::string& column) const;
  std::string readAsString(const std::string& column, const std::string& defaultValue) const;
  int readAsInt(const std::string& column, int defaultValue) const;
  float readAsFloat(const std::string& column, float defaultValue) const;
  bool readAsBool(const std::string& column, bool defaultValue) const;

 private:
  const Row& m_row;
};
