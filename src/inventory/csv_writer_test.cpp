/*
 * Compares the writer's output byte for byte, first for single fields and then for whole records,
 * and last hands written text to CsvReader, so that the quoting rules of writer and reader are
 * held to each other.
 */
#include "inventory/csv_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "inventory/csv_reader.h"

namespace halvion {
namespace {

TEST(CsvWriterTest, QuotesOnlyWhereNeeded) {
  struct Case {
    std::string field;
    std::string written;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"two words", "two words"},
      {"core,pe", "\"core,pe\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"a\nb", "\"a\nb\""},
      {"a\rb", "\"a\rb\""},
      {"caf\xC3\xA9;x'y", "caf\xC3\xA9;x'y"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_csv_field(out, c.field);
    EXPECT_EQ(out, c.written) << c.field;
  }
}

TEST(CsvWriterTest, EndsEveryRecordWithOneLineFeed) {
  std::string out;
  append_csv_record(out, {"a", "b,c", ""});
  // A single empty field writes no bytes, so this record is its line feed alone: the second of the
  // two in a row in the expected text.
  append_csv_record(out, {""});
  append_csv_record(out, {"x\r\ny", "z"});
  EXPECT_EQ(out, "a,\"b,c\",\n\n\"x\r\ny\",z\n");
}

TEST(CsvWriterTest, WhatItWritesReadsBack) {
  const CsvRecord fields = {"", "plain", "core,pe", "say \"hi\"", "\"", "a\nb", "a\r\nb", ",,,"};
  std::string out;
  // CsvReader takes the first record as the header, so next_record() starts with the record after
  // it; eight names match that record's eight fields.
  append_csv_record(out, {"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8"});
  std::vector<std::string_view> views(fields.begin(), fields.end());
  append_csv_record(out, views);

  CsvReader reader(out);
  auto record = reader.next_record();
  ASSERT_TRUE(record.has_value());
  ASSERT_TRUE(record->ok()) << record->error();
  EXPECT_EQ(record->value(), fields);
  EXPECT_FALSE(reader.next_record().has_value());
}

}  // namespace
}  // namespace halvion
