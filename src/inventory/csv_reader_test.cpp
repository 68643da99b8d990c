/*
 * Tests CsvReader on texts held in memory, comparing the header and then everything next_record
 * gives until the end. Records and refusals are both turned into Read values, so one list shows
 * what was read, what was refused and in which order. Two table tests cover accepted texts and
 * refused records, and a last test covers a header that cannot be read.
 */
#include "inventory/csv_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvion {
namespace {

// One thing the reader gives after the header: a record, or the text of a record it refused.
struct Read {
  CsvRecord fields;
  // Empty for a record that was read; otherwise the reader's full error text, with fields left
  // empty.
  std::string error;
  bool operator==(const Read&) const = default;
};

Read rec(CsvRecord fields) { return {std::move(fields), ""}; }
Read err(std::string text) { return {{}, std::move(text)}; }

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. The brackets
// make empty fields and stray blanks visible: a record of 1 and two empty fields prints as
// record([1][][]).
void PrintTo(const Read& r, std::ostream* os) {
  if (!r.error.empty()) {
    *os << "error(" << r.error << ")";
    return;
  }
  *os << "record(";
  for (const std::string& f : r.fields) *os << "[" << f << "]";
  *os << ")";
}

std::vector<Read> read_all(CsvReader& reader) {
  std::vector<Read> out;
  // The condition tests only whether the optional holds something, so a refused record is
  // collected and reading goes on; the loop stops at nullopt.
  while (auto next = reader.next_record()) {
    out.push_back(next->ok() ? rec(next->value()) : err(next->error()));
  }
  return out;
}

// One text with the header and the reads expected from it; the name is printed when a check fails.
struct Case {
  const char* name;
  std::string text;
  CsvRecord header;
  std::vector<Read> records;
};

TEST(CsvReaderTest, ReadsRecordsFieldsAndLineEnds) {
  // Line breaks and quotes are written as escapes because the exact bytes matter: a break inside a
  // quoted field must come back as the same "\r\n", not as a bare line feed.
  const Case cases[] = {
      {"spreadsheet file: byte-order mark, CRLF, quoted commas, quotes and line breaks",
       "\xEF\xBB\xBFhostname,managementIp,tags\r\n"
       "r1,10.0.0.1,\"core,pe\"\r\n"
       "\"r2 \"\"north\"\"\",10.0.0.2,\"line one\r\nline two\"\r\n",
       {"hostname", "managementIp", "tags"},
       {rec({"r1", "10.0.0.1", "core,pe"}), rec({"r2 \"north\"", "10.0.0.2", "line one\r\nline two"})}},
      {"line feeds, and no line end after the last record",
       "a,b\n1,2\n3,4",
       {"a", "b"},
       {rec({"1", "2"}), rec({"3", "4"})}},
      {"lone carriage returns end records too",
       "a,b\r1,2\r",
       {"a", "b"},
       {rec({"1", "2"})}},
      {"empty lines are skipped wherever they are",
       "\n\r\na,b\n\n1,2\r\n\r\n\n3,4\n\n",
       {"a", "b"},
       {rec({"1", "2"}), rec({"3", "4"})}},
      {"fields are trimmed of Unicode white space, quoted ones after unquoting",
       " a ,\tb\xC2\xA0\n  1 ,\" 2 \"\n",
       {"a", "b"},
       {rec({"1", "2"})}},
      {"empty fields, a trailing comma and a whole-blank field",
       "a,b,c\n,,\n1,  ,\n",
       {"a", "b", "c"},
       {rec({"", "", ""}), rec({"1", "", ""})}},
      {"a quote inside a bare field is an ordinary character; text after a closing quote is kept",
       "a,b\nsay \"hi\",\"x\"y\n",
       {"a", "b"},
       {rec({"say \"hi\"", "xy"})}},
      {"no record at all",
       "",
       {},
       {}},
      {"only a byte-order mark and empty lines",
       "\xEF\xBB\xBF\r\n\r\n",
       {},
       {}},
      {"a byte-order mark later in the text is data",
       "a\n\xEF\xBB\xBFx\n",
       {"a"},
       {rec({"\xEF\xBB\xBFx"})}},
  };
  for (const Case& c : cases) {
    // The reader keeps only a view, so the text has to stay in the case for as long as the reader
    // is used.
    CsvReader reader(c.text);
    EXPECT_EQ(reader.header(), c.header) << c.name;
    EXPECT_EQ(read_all(reader), c.records) << c.name;
  }
}

TEST(CsvReaderTest, RefusesRecordsOfTheWrongLengthWithTheirPositionAndReadsOn) {
  // The offsets can be added up by hand. In the first case the header and the first row take 6
  // bytes each, so record 3 starts at byte 12, and its 4 bytes put record 4 at 16. In the second
  // the mark's literal is split from "a,b" because the hex escape would otherwise take the a as
  // one more digit. There, 3 bytes of mark, 5 of header, 10 of the quoted record and 2 of the
  // empty line give byte 20.
  const Case cases[] = {
      {"short and long records between good ones",
       "a,b,c\n1,2,3\n4,5\n6,7,8,9\n10,11,12\n",
       {"a", "b", "c"},
       {rec({"1", "2", "3"}),
        err("CSV error: record 3 (line: 3, byte: 12): found record with 2 fields, but the "
            "previous record has 3 fields"),
        err("CSV error: record 4 (line: 4, byte: 16): found record with 4 fields, but the "
            "previous record has 3 fields"),
        rec({"10", "11", "12"})}},
      {"line breaks inside quoted fields and skipped empty lines move the line, not the record",
       "\xEF\xBB\xBF" "a,b\r\n\"x\r\ny\",1\r\n\r\nshort\r\n",
       {"a", "b"},
       {rec({"x\r\ny", "1"}),
        err("CSV error: record 3 (line: 5, byte: 20): found record with 1 fields, but the "
            "previous record has 2 fields")}},
      {"a quoted field never closed has swallowed the records after it",
       "a,b\n1,2\n3,\"open\n4,5\n",
       {"a", "b"},
       {rec({"1", "2"}),
        err("CSV error: record 3 (line: 3, byte: 8): quoted field is never closed, so the rest "
            "of the file went into this row and no row after it was read")}},
      {"a line of blanks is a record of one empty field",
       "a,b\n1,2\n   \n",
       {"a", "b"},
       {rec({"1", "2"}),
        err("CSV error: record 3 (line: 3, byte: 8): found record with 1 fields, but the "
            "previous record has 2 fields")}},
  };
  for (const Case& c : cases) {
    CsvReader reader(c.text);
    EXPECT_EQ(reader.header(), c.header) << c.name;
    EXPECT_EQ(read_all(reader), c.records) << c.name;
  }
}

TEST(CsvReaderTest, RefusesAHeaderWhoseQuotedFieldIsNeverClosed) {
  // The counterpart that must pass: a quoted header field that is closed leaves the status ok.
  EXPECT_TRUE(CsvReader("a,\"b\"\n1,2\n").header_status().ok());
  CsvReader reader("\xEF\xBB\xBF" "\nhostname,managementIp,\"tags\nr1,10.0.0.1,x\n");
  ASSERT_FALSE(reader.header_status().ok());
  EXPECT_EQ(reader.header_status().error(),
            "CSV error: record 1 (line: 2, byte: 4): quoted field is never closed, so the rest of "
            "the file went into this row and no row after it was read");
}

}  // namespace
}  // namespace halvion
