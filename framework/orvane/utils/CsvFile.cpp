/*
 * Reads comma-separated tables line by line and writes them back. A line starting with '@' names
 * the columns and is kept in m_title; each later row is matched to those names in m_row and handed
 * to the callback. File, memory and stream input all meet in handleLine, which reuses m_fields,
 * m_row and m_slots from row to row. The title has to come before the first data row, or reading
 * stops.
 */
#include "framework/orvane/utils/CsvFile.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/FileUtils.h"

namespace {

// Lets an object's member function serve as a row callback; the handler gets null as its first
// argument. The target isn't retained, so it must outlive the read.
class MemberHandlerCallBack : public ICsvStreamCallBack {
 public:
  MemberHandlerCallBack(engine::Object* target, CsvFile::SEL_CsvRow handler)
      : target_(target), handler_(handler) {}
  void onCsvRow(CsvReader& reader, const std::string&) override { (target_->*handler_)(nullptr, &reader); }

 private:
  engine::Object* target_;
  CsvFile::SEL_CsvRow handler_;
};

}  // namespace

// Returns true for a title line and false for any other, with the parts in fields either way. A
// line without data leaves fields empty.
bool CsvFile::splitLine(const char* line, size_t length, char separator,
                        std::vector<std::string>& fields) {
  // Field strings are reused from line to line, so a table reads without an allocation per field.
  size_t count = 0;
  // Entries past count may still hold text from an earlier line, so each is cleared on opening and
  // each exit cuts the list to size. Growing the vector can move its strings, hence field is set
  // again after every call.
  auto open = [&]() -> std::string& {
    if (count == fields.size()) fields.emplace_back();
    fields[count].clear();
    return fields[count];
  };
  std::string* field = &open();
  bool quoted = false;
  bool lastWasSeparator = false;
  for (size_t i = 0; i < length && line[i] != '\0'; ++i) {
    char c = line[i];
    // A quote opens quoting only at the start of a field, so ab"c keeps its quote as text. Inside
    // quotes a doubled one stands for a single: "a""b" reads as a"b.
    if (quoted || !field->empty()) {
      if (c == '"' && quoted) {
        if (i + 1 < length && line[i + 1] == '"') {
          *field += '"';
          ++i;
        } else {
          quoted = false;
        }
        lastWasSeparator = false;
        continue;
      }
    } else if (c == '"') {
      quoted = true;
      lastWasSeparator = false;
      continue;
    }
    if (c == separator && !quoted) {
      ++count;
      field = &open();
      lastWasSeparator = true;
      continue;
    }
    // Stopping at a carriage return as well strips the line ends of CRLF files.
    if (!quoted && (c == '\n' || c == '\r')) break;
    if (!quoted && c == '#') {
      // A comment ends the line and drops the field still open: a,b,#note gives a and b, and a
      // line starting with '#' gives nothing.
      fields.resize(count);
      return false;
    }
    if (c == '@' && i == 0) {
      // Further leading '@'s open the title again, so they are skipped too.
      size_t start = 1;
      while (start < length && line[start] == '@') ++start;
      // Goes only one level deep, because all leading '@'s have been skipped.
      splitLine(line + start, length - start, ',', fields);
      return true;
    }
    // Take the run of ordinary characters at once. A '"' is ordinary from here on unless quoted.
    size_t end = i + 1;
    if (quoted) {
      while (end < length && line[end] != '"' && line[end] != '\0') ++end;
    } else {
      while (end < length && line[end] != separator && line[end] != '\n' && line[end] != '\r' &&
             line[end] != '#' && line[end] != '\0')
        ++end;
    }
    field->append(line + i, end - i);
    // The loop's own ++i then lands on the character that ended the run.
    i = end - 1;
    lastWasSeparator = false;
  }
  // The reader splits at line feeds, so a quoted field cannot continue on the next line.
  KV_CHECK(!quoted);
  // A separator at the end opens one more, empty field: "a," has two fields, "a" one and an empty
  // line none.
  if (!field->empty() || lastWasSeparator) ++count;
  fields.resize(count);
  return false;
}

void CsvFile::parseLine(const char* line, size_t length, char separator,
                        std::vector<std::string>& fields) {
  if (splitLine(line, length, separator, fields)) {
    // A title line without names leaves the earlier title in force. New names make the slots out
    // of date, and clearing fields tells the caller that this line holds no data row.
    if (!fields.empty()) {
      m_title.swap(fields);
      m_slotCount = kNoSlots;
    }
    fields.clear();
  }
}

CsvFile& CsvFile::operator=(const CsvFile& other) {
  if (this != &other) {
    // Only the title is copied. m_slots points into each object's own m_row, so the slots are
    // rebuilt at the next row instead.
    m_title = other.m_title;
    m_slotCount = kNoSlots;
  }
  return *this;
}

void CsvFile::ReadCsvLine(std::vector<std::string>& fields, const std::string& line, char separator) {
  parseLine(line.data(), line.size(), separator, fields);
}

// Returns false only to stop the read; empty, comment and title lines return true and are skipped.
bool CsvFile::handleLine(const char* line, size_t length, bool first, const std::string& name,
                         ICsvStreamCallBack* callback) {
  // Tables saved by editors on other systems may start with a UTF-8 byte-order mark.
  if (first && length >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) {
    line += 3;
    length -= 3;
  }
  if (length == 0) return true;
  parseLine(line, length, ',', m_fields);
  if (m_fields.empty()) return true;
  if (m_title.empty()) {
    engine::log("CsvFile %s: data row before the title line, reading stops", name.c_str());
    return false;
  }
  // Fields beyond the title are dropped, and a short row has only its first columns: two fields
  // under three names give two entries.
  size_t count = std::min(m_title.size(), m_fields.size());
  // Rows of one table mostly have the same columns: then the map keeps its nodes and only the
  // values change hands. Swapping in title order lets a repeated column keep its last field.
  if (count != m_slotCount) {
    m_row.clear();
    m_slots.clear();
    for (size_t i = 0; i < count; ++i) m_slots.push_back(&m_row[m_title[i]]);
    m_slotCount = count;
  }
  // The old values go back to m_fields, where splitLine clears and refills them. With the title
  // a,b,a the row 1,2,3 leaves a at 3.
  for (size_t i = 0; i < count; ++i) m_slots[i]->swap(m_fields[i]);
  CsvReader reader(m_row);
  callback->onCsvRow(reader, name);
  return true;
}

void CsvFile::ReadCsvStream(std::istream& input, const std::string& name, ICsvStreamCallBack* callback) {
  if (!KV_CHECK(callback)) return;
  std::string line;
  bool first = true;
  while (std::getline(input, line)) {
    if (!handleLine(line.data(), line.size(), first, name, callback)) return;
    first = false;
  }
}

// Returns 0 only for a null callback; a read stopped by handleLine still returns 1, and null bytes
// count as an empty table.
int CsvFile::ReadCsvMemory(const char* bytes, size_t length, const std::string& name,
                           ICsvStreamCallBack* callback) {
  if (!callback) return 0;
  // Same lines as a stream's getline gives, without copying the table into a stream first.
  size_t pos = 0;
  bool first = true;
  while (bytes && pos < length) {
    const char* start = bytes + pos;
    const void* end = std::memchr(start, '\n', length - pos);
    size_t lineLength = end ? static_cast<size_t>(static_cast<const char*>(end) - start) : length - pos;
    if (!handleLine(start, lineLength, first, name, callback)) break;
    first = false;
    // Steps over the line feed. A last line without one moves pos past length, which also ends the
    // loop: "a\nb" goes 0, 2, 4.
    pos += lineLength + 1;
  }
  return 1;
}

int CsvFile::ReadCsvMemory(const char* bytes, size_t length, const std::string& name,
                           engine::Object* target, SEL_CsvRow handler) {
  if (!KV_CHECK(target && handler)) return 0;
  MemberHandlerCallBack callback(target, handler);
  return ReadCsvMemory(bytes, length, name, &callback);
}

// True means the file could be read, not that every row was delivered. The buffer from getFileData
// belongs to this method and is freed with delete[].
bool CsvFile::ReadCsvFile(const std::string& path, const std::string& name, ICsvStreamCallBack* callback) {
  if (!callback) return false;
  unsigned long size = 0;
  unsigned char* data = engine::FileUtils::getInstance()->getFileData(path.c_str(), "rb", &size);
  if (!data) {
    engine::log("CsvFile::ReadCsvFile cannot read %s", path.c_str());
    callback->onCsvOpenFailed(name, static_cast<int>(std::ios::failbit));
    return false;
  }
  ReadCsvMemory(reinterpret_cast<const char*>(data), size, name, callback);
  delete[] data;
  return true;
}

void CsvFile::writeTitle(CsvWriter& writer) {
  if (!KV_CHECK(!m_title.empty())) return;
  // The '@' is what makes splitLine recognise the title when the file is read again.
  writer.WriteStr("@" + m_title[0]);
  for (size_t i = 1; i < m_title.size(); ++i) writer.WriteStr(m_title[i]);
}

bool CsvFile::WriteCsvFile(const std::string& path, const std::string& name, ICsvStreamCallBack* callback) {
  if (!KV_CHECK(callback)) return false;
  std::string text;
  CsvWriter writer;
  auto writeRow = [&]() {
    text += writer.GetRowStr();
    text += '\n';
    writer.Clear();
  };
  // The head row stands before the title, so a reader with no title yet stops there if that row
  // splits into data fields.
  if (callback->onCsvWriteHead(writer, name)) writeRow();
  writeTitle(writer);
  writeRow();
  while (callback->onCsvWriteRow(writer, name)) writeRow();
  // The file is written once, after all rows have been collected in memory.
  return engine::writeFileAtomically(path, text);
}
