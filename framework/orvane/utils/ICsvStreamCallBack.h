// What a caller of CsvFile implements: rows as they are read, and rows to write.
#pragma once

#include <string>

class CsvReader;
class CsvWriter;

class ICsvStreamCallBack {
 public:
  // One data row; the reader is valid only during the call. name is the caller's label.
  virtual void onCsvRow(CsvReader& reader, const std::string& name) = 0;
  // The file could not be opened; state is the stream state word.
  virtual void onCsvOpenFailed(const std::string& name, int state) { (void)name, (void)state; }
  // Fill the next data row; false ends the file.
  virtual bool onCsvWriteRow(CsvWriter& writer, const std::string& name) {
    (void)writer, (void)name;
    return false;
  }
  // Fill an optional row written before the title line; false writes none.
  virtual bool onCsvWriteHead(CsvWriter& writer, const std::string& name) {
    (void)writer, (void)name;
    return false;
  }
  virtual ~ICsvStreamCallBack() = default;
};
