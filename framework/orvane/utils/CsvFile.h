// Configuration tables in CSV: a line parser with quotes and '#' comments, readers that name each
// field by the table's "@" title line, and a row writer. Leans on KvStringUtil for conversions.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "engine/base/Object.h"
#include "framework/orvane/utils/CsvReader.h"
#include "framework/orvane/utils/CsvWriter.h"
#include "framework/orvane/utils/ICsvStreamCallBack.h"

namespace engine {
class Node;
}

class CsvFile {
 public:
  // A member handler of an engine object; it gets a null node and the row's CsvReader* as data.
  using SEL_CsvRow = void (engine::Object::*)(engine::Node*, void*);

  CsvFile() = default;
  // A copy takes the title; the row buffers point into their own object and are not shared.
  CsvFile(const CsvFile& other) : m_title(other.m_title) {}
  CsvFile& operator=(const CsvFile& other);

  // Splits one line into fields. A title line ("@...") replaces the title and leaves fields empty.
  void ReadCsvLine(std::vector<std::string>& fields, const std::string& line, char separator);
  // Hands every data row to the callback until the stream ends or a data row precedes any title.
  void ReadCsvStream(std::istream& input, const std::string& name, ICsvStreamCallBack* callback);
  // 0 without reading when there is no callback, otherwise 1.
  int ReadCsvMemory(const char* bytes, size_t length, const std::string& name,
                    ICsvStreamCallBack* callback);
  // 0 without reading when there is no target or handler, otherwise 1.
  int ReadCsvMemory(const char* bytes, size_t length, const std::string& name, engine::Object* target,
                    SEL_CsvRow handler);
  // Reads through the engine's file utilities, so packaged tables are found too. With no callback
  // 0; when the file cannot be read, onCsvOpenFailed and false.
  bool ReadCsvFile(const std::string& path, const std::string& name, ICsvStreamCallBack* callback);
  // Writes the optional head row, the title line, then rows while the callback supplies them.
  // The file is replaced only once it is completely written; its directory must exist.
  bool WriteCsvFile(const std::string& path, const std::string& name, ICsvStreamCallBack* callback);
  // "@" and the first column name, then the further names, as one writer row.
  void writeTitle(CsvWriter& writer);

  const std::vector<std::string>& getTitle() const { return m_title; }

 private:
  // Parses [line, line + length); true when it was a title line (fields then hold its names).
  static bool splitLine(const char* line, size_t length, char separator,
                        std::vector<std::string>& fields);
  void parseLine(const char* line, size_t length, char separator, std::vector<std::string>& fields);
  // false when reading must stop.
  bool handleLine(const char* line, size_t length, bool first, const std::string& name,
                  ICsvStreamCallBack* callback);

  static constexpr size_t kNoSlots = static_cast<size_t>(-1);

  std::vector<std::string> m_title;
  std::vector<std::string> m_fields;
  CsvReader::Row m_row;
  // m_slots[i] is the value of column i in m_row, valid for rows of m_slotCount fields.
  std::vector<std::string*> m_slots;
  size_t m_slotCount = kNoSlots;
};
