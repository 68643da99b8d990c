// A small CSV reader for the device lists the inventory imports: "," between fields, '"'
// around a field that holds a comma, a quote or a line break, and a doubled '"' for a quote
// inside such a field. The first record is the header and every later record must have as
// many fields as the header. Every field is trimmed of surrounding Unicode white space.
//
// What it also accepts, because spreadsheets and editors write it: records ending in a line
// feed, a carriage return and line feed, or a lone carriage return; a UTF-8 byte-order mark
// at the very start (skipped); empty lines between records (skipped, and not counted as
// records). A quote opens a quoted field only as the field's first character; elsewhere it
// is an ordinary character, and so is anything after a closing quote up to the next comma.
//
// A quoted field still open at the end of the text has taken in everything after its
// opening quote, so its record is refused rather than read as if it were whole. A quoted
// field that runs across line breaks is legal, but it is also what a stray quote looks like
// once a quote of some later row closes it; `last_record_span` tells the caller which lines
// a record took and how its quotes ended, so that it can tell the two apart.
//
// Positions in its error text: records are counted from 1 with the header as record 1, so
// that a record's number is the row number a spreadsheet shows when no empty line comes
// before it; lines are counted from 1 (line breaks inside quoted fields count); the byte is
// the 0-based offset of the record's first byte in the text as given (a byte-order mark
// included).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvion {

using CsvRecord = std::vector<std::string>;

// The lines one record took, and how its quoted fields ended.
struct CsvRecordSpan {
  std::size_t first_line = 0;
  // The lines after the first that a quoted field ran into, empty ones left out (between
  // records they would not have been records either).
  std::size_t later_rows = 0;
  // The line on which the first quoted field that ran across a line break was closed; 0 when
  // none did (none ran across one, or it was never closed).
  std::size_t multiline_quote_closed_on = 0;
  // A quoted field that ran across a line break was closed by a quote that something other
  // than a comma, a line break or the end of the text follows: a quote that opened a later
  // row's field, as it usually is.
  bool multiline_quote_closed_inside_text = false;
  bool quote_never_closed = false;
};

class CsvReader {
 public:
  // `text` must outlive the reader.
  explicit CsvReader(std::string_view text);

  // The header record; empty when the text holds no record at all.
  const CsvRecord& header() const { return header_; }
  // Fails when the header itself could not be read (its quoted field is never closed); its
  // fields are then not the file's column names.
  const Status& header_status() const { return header_status_; }

  // The next data record, or nullopt at the end of the text. A record with another number of
  // fields than the header gives the error "CSV error: record {r} (line: {l}, byte: {b}):
  // found record with {x} fields, but the previous record has {y} fields"; reading goes on
  // with the record after it. A record whose quoted field is never closed gives "CSV error:
  // record {r} (line: {l}, byte: {b}): quoted field is never closed, so the rest of the file
  // went into this row and no row after it was read", and is the last record.
  std::optional<Result<CsvRecord>> next_record();
  // The span of the record `next_record` gave last, readable or not.
  const CsvRecordSpan& last_record_span() const { return span_; }

 private:
  struct Position {
    std::size_t record = 0;
    std::size_t line = 0;
    std::size_t byte = 0;
  };

  // Reads one record at the current place into `span_`; false at the end of the text.
  bool read_record(CsvRecord& fields, Position& where);
  // "CSV error: record {r} (line: {l}, byte: {b}): {what}".
  static Error record_error(const Position& where, std::string_view what);
  // Consumes the line break at the current place, if there is one; true when it did.
  bool consume_line_break();
  // Reads a quoted field from its opening quote; false when the text ends inside it.
  bool read_quoted_field(std::string& field);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t records_read_ = 0;
  CsvRecord header_;
  Status header_status_;
  CsvRecordSpan span_;
};

}  // namespace halvion
