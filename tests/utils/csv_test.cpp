/*
 * Feeds small CSV texts to the reader and compares the rows, then writes tables and compares the
 * text. Input enters as a line, a memory block, a stream or a file, and rows come back through a
 * Recorder or a member handler, which looks fields up by column name in a CsvReader. A line
 * starting with '@' sets the title that names the columns; it has to come before data and stays in
 * the CsvFile for later calls. For writing, the callback fills a CsvWriter one row at a time.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/orvane/utils/CsvFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using Fields = std::vector<std::string>;
using Rows = std::vector<std::map<std::string, std::string>>;

// Copies the fields out during the callback, so the tests can compare rows after the read has
// ended.
class Recorder : public ICsvStreamCallBack {
 public:
  void onCsvRow(CsvReader& reader, const std::string& name) override {
    std::map<std::string, std::string> row;
    // Only these columns are looked up, so a table using another name needs it added here. A
    // column the row lacks gives null and stays out of the map, while an empty field is kept as
    // "", which lets the tests tell the two apart.
    for (const char* column : {"id", "path", "type", "a", "b", "c", "name"}) {
      if (const std::string* v = reader.getVal(column)) row[column] = *v;
    }
    rows.push_back(row);
    names.push_back(name);
  }
  void onCsvOpenFailed(const std::string& name, int state) override {
    failedName = name;
    failedState = state;
  }
  Rows rows;
  std::vector<std::string> names;
  std::string failedName;
  // Starts at 0 so that a nonzero value shows the failure callback ran.
  int failedState = 0;
};

struct LineCase {
  std::string line;
  Fields fields;
};

// An unquoted '#' drops the field it stands in along with the rest: "1,2#note" gives only "1", and
// "1,2,#note" gives no empty third field although "1,2," does. Quotes count only at the start of a
// field, so ab"c keeps its quote while "a"bc loses both and joins up to abc.
TEST(CsvFile, ReadCsvLineSplitsQuotesAndComments) {
  const LineCase cases[] = {
      {"1,2,3", {"1", "2", "3"}},
      {"1,2,#note", {"1", "2"}},
      {"1,2#note", {"1"}},
      {"1,2,", {"1", "2", ""}},
      {"1,,3", {"1", "", "3"}},
      {",", {"", ""}},
      {"\"a,b\"", {"a,b"}},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"\"#x\",y", {"#x", "y"}},
      {"\"a\"bc,d", {"abc", "d"}},
      {"ab\"c,d", {"ab\"c", "d"}},
      {"\"a\rb\",c", {"a\rb", "c"}},
      {"a@b, c ", {"a@b", " c "}},
      {"#comment", {}},
      {"", {}},
      {"1,2\r", {"1", "2"}},
      {"1,2,\r", {"1", "2", ""}},
      {"\r", {}},
      {std::string("x\0y,z", 5), {"x"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    CsvFile csv;
    // Filled beforehand to show that the call replaces old content, which matters most for the
    // lines expected to give no fields.
    Fields fields = {"stale"};
    csv.ReadCsvLine(fields, c.line, ',');
    EXPECT_EQ(fields, c.fields);
    EXPECT_TRUE(csv.getTitle().empty());
  }
}

// A title line yields no fields. A lone '@' names no columns and leaves the title as it was, while
// "@@name" sets the single column "name", without either '@'.
TEST(CsvFile, TitleLineReplacesTheTitle) {
  CsvFile csv;
  Fields fields;
  csv.ReadCsvLine(fields, "@id,path,type", ',');
  EXPECT_TRUE(fields.empty());
  EXPECT_EQ(csv.getTitle(), (Fields{"id", "path", "type"}));
  csv.ReadCsvLine(fields, "@", ',');
  EXPECT_EQ(csv.getTitle(), (Fields{"id", "path", "type"}));
  csv.ReadCsvLine(fields, "@@name", ',');
  EXPECT_EQ(csv.getTitle(), (Fields{"name"}));
}

// The text read up to the end of the line is still kept as a field; the log line is the only sign
// that the closing quote was absent.
TEST(CsvFile, LineEndingInsideAnOpenQuoteIsReported) {
  kvtest::LogCapture log;
  CsvFile csv;
  Fields fields;
  csv.ReadCsvLine(fields, "1,\"abc", ',');
  EXPECT_EQ(fields, (Fields{"1", "abc"}));
  EXPECT_TRUE(log.contains("framework/orvane/utils/CsvFile function:splitLine line:"));
}

struct TableCase {
  const char* label;
  std::string text;
  Rows rows;
};

// Fields are matched to the title by position: under "@a,b,c" the row "1" has only a, and the 4 of
// "1,2,3,4" is dropped. With "@a,a" the later field wins, so a is 2. The reuse case puts short and
// empty values after a long one, where text left from the previous row would show. Data ahead of
// the title ends the read, so the 3 after "@a" is not delivered either.
const TableCase kTables[] = {
    {"basic", "@id,path,type\n3,map/obj/,png\n", {{{"id", "3"}, {"path", "map/obj/"}, {"type", "png"}}}},
    {"crlf with blank line", "@id,name\r\n1,a\r\n\r\n2,b\r\n",
     {{{"id", "1"}, {"name", "a"}}, {{"id", "2"}, {"name", "b"}}}},
    {"byte-order mark", "\xEF\xBB\xBF@id\n1\n", {{{"id", "1"}}}},
    {"comments and blanks", "# head\n@a\n\n#x\n5,#y\n", {{{"a", "5"}}}},
    {"short and long rows", "@a,b,c\n1\n1,2,3,4\n", {{{"a", "1"}}, {{"a", "1"}, {"b", "2"}, {"c", "3"}}}},
    {"repeated column", "@a,a\n1,2\n", {{{"a", "2"}}}},
    {"title replaced", "@a\n1\n@b\n2\n", {{{"a", "1"}}, {{"b", "2"}}}},
    {"no final line feed", "@a\n1\n2", {{{"a", "1"}}, {{"a", "2"}}}},
    {"fields reused between rows", "@a,b\na value longer than a short string,x\n2,\n\"\",y\n",
     {{{"a", "a value longer than a short string"}, {"b", "x"}}, {{"a", "2"}, {"b", ""}}, {{"a", ""}, {"b", "y"}}}},
    {"data before title", "1,2\n@a\n3\n", {}},
};

TEST(CsvFile, MemoryAndStreamReadTheSameRows) {
  for (const TableCase& c : kTables) {
    SCOPED_TRACE(c.label);
    Recorder fromMemory;
    CsvFile a;
    // The result is 1 even for the table that stops before its title, so it does not say whether
    // rows were delivered.
    EXPECT_EQ(a.ReadCsvMemory(c.text.data(), c.text.size(), "table", &fromMemory), 1);
    EXPECT_EQ(fromMemory.rows, c.rows);

    Recorder fromStream;
    // A second CsvFile is needed because the title persists: with the first one reused, "data
    // before title" would begin with a title and give rows.
    CsvFile b;
    std::istringstream in(c.text);
    b.ReadCsvStream(in, "table", &fromStream);
    EXPECT_EQ(fromStream.rows, c.rows);
    for (const std::string& name : fromStream.names) EXPECT_EQ(name, "table");
  }
}

TEST(CsvFile, DataBeforeTheTitleStopsWithALogLine) {
  kvtest::LogCapture log;
  Recorder r;
  CsvFile csv;
  std::string text = "1,2\n@a\n3\n";
  csv.ReadCsvMemory(text.data(), text.size(), "early.csv", &r);
  EXPECT_TRUE(r.rows.empty());
  EXPECT_TRUE(log.contains("early.csv"));
}

// The title stays for later reads, also in a copy that outlives the original.
TEST(CsvFile, TitleCarriesOverToLaterReadsAndCopies) {
  std::string first = "@id,name\n1,a\n";
  // Has no title line, so "2,b" can be matched to id and name only through the title kept from the
  // first text.
  std::string more = "2,b\n";
  auto original = std::make_unique<CsvFile>();
  Recorder r;
  original->ReadCsvMemory(first.data(), first.size(), "t", &r);
  CsvFile copy(*original);
  CsvFile assigned;
  assigned = *original;
  // Destroyed before the copies are used, so a copy that merely pointed at the original's title
  // would fail here.
  original.reset();
  copy.ReadCsvMemory(more.data(), more.size(), "t", &r);
  assigned.ReadCsvMemory(more.data(), more.size(), "t", &r);
  const std::map<std::string, std::string> second = {{"id", "2"}, {"name", "b"}};
  EXPECT_EQ(r.rows, (Rows{{{"id", "1"}, {"name", "a"}}, second, second}));
}

// The title stays empty too, which shows that the text is not parsed at all without a callback.
TEST(CsvFile, NoCallbackReadsNothing) {
  CsvFile csv;
  std::string text = "@a\n1\n";
  EXPECT_EQ(csv.ReadCsvMemory(text.data(), text.size(), "t", nullptr), 0);
  EXPECT_TRUE(csv.getTitle().empty());
}

// A number is taken from the start of the text, so " 42abc" gives 42, and one too large clamps to
// INT_MAX instead of giving the default. The default is for a missing column or text with no
// usable value. An empty field therefore gives the default as an int but "" as a string, because
// it is present.
TEST(CsvReader, TypedReadsFallBackToTheDefault) {
  CsvReader::Row row = {{"n", " 42abc"}, {"s", "abc"},  {"t", "TRUE"},        {"two", "2"},
                        {"f", "2.5x"},   {"z", "0"},    {"big", "99999999999"}, {"e", ""}};
  CsvReader r(row);
  EXPECT_EQ(r.readAsInt("n", -1), 42);
  EXPECT_EQ(r.readAsInt("s", -1), -1);
  EXPECT_EQ(r.readAsInt("missing", -1), -1);
  EXPECT_EQ(r.readAsInt("e", -1), -1);
  EXPECT_EQ(r.readAsInt("big", -1), INT_MAX);
  EXPECT_TRUE(r.readAsBool("t", false));
  EXPECT_TRUE(r.readAsBool("two", false));
  EXPECT_FALSE(r.readAsBool("z", true));
  EXPECT_TRUE(r.readAsBool("s", true));
  EXPECT_FLOAT_EQ(r.readAsFloat("f", 0), 2.5f);
  EXPECT_FLOAT_EQ(r.readAsFloat("s", 7), 7);
  EXPECT_EQ(r.readAsString("s", "d"), "abc");
  EXPECT_EQ(r.readAsString("e", "d"), "");
  EXPECT_EQ(r.readAsString("missing", "d"), "d");
  EXPECT_EQ(r.getVal("missing"), nullptr);
}

TEST(CsvWriter, RowsEndWithoutTheirLastComma) {
  CsvWriter w;
  w.WriteInt(5);
  w.WriteStr("x");
  w.WriteFloat(1.5f);
  w.WriteInt(-3);
  EXPECT_EQ(w.GetRowStr(), "5,x,1.500000,-3");
  // Asking twice gives the same text, so the call does not use up the row and more fields can
  // follow.
  EXPECT_EQ(w.GetRowStr(), "5,x,1.500000,-3");
  w.WriteStr("");
  // Only one comma is removed: the one left separates -3 from the empty last field.
  EXPECT_EQ(w.GetRowStr(), "5,x,1.500000,-3,");

  kvtest::LogCapture log;
  CsvWriter empty;
  EXPECT_EQ(empty.GetRowStr(), "");
  EXPECT_TRUE(log.contains("framework/orvane/utils/CsvWriter function:GetRowStr line:"));
}

TEST(CsvFile, WriteTitleWithoutColumnsWritesNothing) {
  kvtest::LogCapture log;
  CsvFile csv;
  CsvWriter w;
  csv.writeTitle(w);
  // Written after the failed title to show that nothing, not even a comma, was left in the row.
  w.WriteStr("x");
  EXPECT_EQ(w.GetRowStr(), "x");
  EXPECT_TRUE(log.contains("function:writeTitle"));
}

// Supplies a head row and two data rows, and inherits the reading callbacks from Recorder.
class TableWriter : public Recorder {
 public:
  bool onCsvWriteHead(CsvWriter& w, const std::string&) override {
    w.WriteStr("ver");
    w.WriteInt(1);
    return true;
  }
  bool onCsvWriteRow(CsvWriter& w, const std::string&) override {
    // Returning false ends the table. Since next is not reset, an object supplies its rows only
    // once.
    if (next > 2) return false;
    w.WriteInt(next);
    w.WriteStr(next == 1 ? "a" : "b");
    ++next;
    return true;
  }
  int next = 1;
};

TEST(CsvFile, WrittenTableReadsBack) {
  kvtest::TempDir dir;
  std::string path = dir.file("t.csv");
  CsvFile csv;
  Fields fields;
  // Sets the title that WriteCsvFile puts between the head and the rows.
  csv.ReadCsvLine(fields, "@id,name", ',');
  TableWriter writer;
  ASSERT_TRUE(csv.WriteCsvFile(path, "t", &writer));
  std::string text = dir.read("t.csv");
  EXPECT_EQ(text, "ver,1\n@id,name\n1,a\n2,b\n");

  // The head row comes before any title, so a reader of this file stops at once; without it the
  // rows read back as written.
  CsvFile reader;
  Recorder rows;
  // "ver,1" is five characters with its line feed at index 5, so the body starts at index 6, on
  // the '@'.
  std::string body = text.substr(text.find('\n') + 1);
  reader.ReadCsvMemory(body.data(), body.size(), "t", &rows);
  EXPECT_EQ(rows.rows, (Rows{{{"id", "1"}, {"name", "a"}}, {{"id", "2"}, {"name", "b"}}}));
}

TEST(CsvFile, WriteToAnUnwritablePlaceFails) {
  kvtest::LogCapture log;
  kvtest::TempDir dir;
  CsvFile csv;
  Fields fields;
  csv.ReadCsvLine(fields, "@id", ',');
  TableWriter writer;
  // The directory "missing" does not exist, so the file cannot be created there.
  EXPECT_FALSE(csv.WriteCsvFile(dir.file("missing/t.csv"), "t", &writer));
  EXPECT_FALSE(log.lines().empty());
}

TEST(CsvFile, ReadCsvFileReportsWhatItCannotOpen) {
  kvtest::TempDir dir;
  std::string path = dir.write("m.csv", "@id,name\r\n7,x\r\n");
  CsvFile csv;
  Recorder r;
  EXPECT_TRUE(csv.ReadCsvFile(path, "m", &r));
  EXPECT_EQ(r.rows, (Rows{{{"id", "7"}, {"name", "x"}}}));
  EXPECT_EQ(r.failedName, "");

  kvtest::LogCapture log;
  Recorder missing;
  EXPECT_FALSE(csv.ReadCsvFile(dir.file("none.csv"), "none", &missing));
  EXPECT_EQ(missing.failedName, "none");
  EXPECT_NE(missing.failedState, 0);
  EXPECT_TRUE(missing.rows.empty());
  // The file exists and could be read, so the false result comes from the null callback alone.
  EXPECT_FALSE(csv.ReadCsvFile(path, "m", nullptr));
}

// Receives rows through a member function, where the CsvReader arrives as an untyped pointer and
// the node is null.
class RowCollector : public engine::Object {
 public:
  void onRow(engine::Node* node, void* data) {
    EXPECT_EQ(node, nullptr);
    // The cast relies on data being a CsvReader, as it is for row handlers. A row without an id
    // would show up as -1.
    ids.push_back(static_cast<CsvReader*>(data)->readAsInt("id", -1));
  }
  std::vector<int> ids;
};

TEST(CsvFile, MemberHandlerGetsEachRow) {
  std::string text = "@id\n4\n5\n";
  RowCollector target;
  CsvFile csv;
  // The cast is needed because a pointer to a derived class's member does not convert by itself to
  // one of its base class.
  EXPECT_EQ(csv.ReadCsvMemory(text.data(), text.size(), "t", &target,
                              static_cast<CsvFile::SEL_CsvRow>(&RowCollector::onRow)),
            1);
  EXPECT_EQ(target.ids, (std::vector<int>{4, 5}));

  kvtest::LogCapture log;
  EXPECT_EQ(csv.ReadCsvMemory(text.data(), text.size(), "t", &target, nullptr), 0);
  // Still the two ids from the first read: a null handler gives 0 and delivers nothing.
  EXPECT_EQ(target.ids.size(), 2u);
}

}  // namespace
