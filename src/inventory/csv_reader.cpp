/*
 * Reads CSV text in one forward pass, with pos_ and line_ moving together through
 * consume_line_break. The constructor reads the header, and each next_record call then reads one
 * more record through the same read_record. That function fills span_ anew for each record, so a
 * span must be looked at before the next call. Fields are copied out as strings, while the text
 * itself is only viewed.
 */
#include "inventory/csv_reader.h"

#include <utility>

#include "base/unicode_text.h"

namespace halvion {
namespace {

constexpr std::string_view kFieldEnds = ",\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUnclosedQuote =
    "quoted field is never closed, so the rest of the file went into this row and no row after "
    "it was read";

}  // namespace

CsvReader::CsvReader(std::string_view text) : text_(text) {
  // Only pos_ moves, so byte offsets in errors still count the mark's three bytes.
  if (text_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
  Position where;
  if (read_record(header_, where) && span_.quote_never_closed) {
    header_status_ = record_error(where, kUnclosedQuote);
  }
}

Error CsvReader::record_error(const Position& where, std::string_view what) {
  return make_error("CSV error: record " + std::to_string(where.record) +
                    " (line: " + std::to_string(where.line) +
                    ", byte: " + std::to_string(where.byte) + "): " + std::string(what));
}

bool CsvReader::consume_line_break() {
  if (pos_ >= text_.size()) return false;
  if (text_[pos_] == '\n') {
    ++pos_;
  } else if (text_[pos_] == '\r') {
    ++pos_;
    // A carriage return and line feed pair is one break; counted apart, it would add two to line_.
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  } else {
    return false;
  }
  ++line_;
  return true;
}

bool CsvReader::read_quoted_field(std::string& field) {
  ++pos_;  // the opening quote
  while (pos_ < text_.size()) {
    const std::size_t stop = text_.find_first_of("\"\r\n", pos_);
    if (stop == std::string_view::npos) {
      field.append(text_.substr(pos_));
      pos_ = text_.size();
      return false;
    }
    field.append(text_.substr(pos_, stop - pos_));
    pos_ = stop;
    if (text_[pos_] == '"') {
      // A doubled quote is looked for before a closing one, so "a""b" gives a"b instead of ending
      // after the a.
      if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
        field.push_back('"');
        pos_ += 2;
        continue;
      }
      ++pos_;  // the closing quote
      return true;
    }
    // A line break inside the field is kept as written and counted as a line.
    const std::size_t before = pos_;
    consume_line_break();
    field.append(text_.substr(before, pos_ - before));
    // Counts the row only if it has something on it: in a field holding x, two line feeds and y,
    // the first break leads to an empty line and the second to y, so later_rows is 1.
    if (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++span_.later_rows;
  }
  return false;
}

bool CsvReader::read_record(CsvRecord& fields, Position& where) {
  fields.clear();
  // Empty lines go before the position is taken, so an error points at the record's own first line
  // and byte.
  while (consume_line_break()) {
  }
  if (pos_ >= text_.size()) return false;

  where = Position{++records_read_, line_, pos_};
  span_ = CsvRecordSpan{.first_line = line_};
  std::string field;
  while (true) {
    field.clear();
    if (pos_ < text_.size() && text_[pos_] == '"') {
      const std::size_t opened_on = line_;
      if (!read_quoted_field(field)) {
        span_.quote_never_closed = true;
      } else if (line_ != opened_on) {
        // Zero means not yet set, which keeps the line of the first such field when a record has
        // several.
        if (span_.multiline_quote_closed_on == 0) span_.multiline_quote_closed_on = line_;
        // Blanks before the comma are trimmed away anyway, so they do not count as text.
        const std::size_t next = text_.find_first_not_of(" \t", pos_);
        if (next != std::string_view::npos &&
            kFieldEnds.find(text_[next]) == std::string_view::npos) {
          span_.multiline_quote_closed_inside_text = true;
        }
      }
    }
    // Also runs after a quoted field, so "x"y gives xy. After an unclosed quote pos_ is at the
    // end, nothing is added, and the record ends below.
    const std::size_t stop = text_.find_first_of(kFieldEnds, pos_);
    const std::size_t end = stop == std::string_view::npos ? text_.size() : stop;
    field.append(text_.substr(pos_, end - pos_));
    pos_ = end;
    fields.emplace_back(trim_unicode_whitespace(field));
    // A comma promises another field even at the end of the text, so "1," gives two fields, the
    // second empty.
    if (pos_ < text_.size() && text_[pos_] == ',') {
      ++pos_;
      continue;
    }
    consume_line_break();
    return true;
  }
}

std::optional<Result<CsvRecord>> CsvReader::next_record() {
  CsvRecord fields;
  Position where;
  if (!read_record(fields, where)) return std::nullopt;
  // Checked before the field count, which can match by chance: under the header a,b the rows
  // 3,"open and 4,5 merge into two fields and would pass as a whole record.
  if (span_.quote_never_closed) return Result<CsvRecord>(record_error(where, kUnclosedQuote));
  if (fields.size() != header_.size()) {
    return Result<CsvRecord>(record_error(
        where, "found record with " + std::to_string(fields.size()) +
                   " fields, but the previous record has " + std::to_string(header_.size()) +
                   " fields"));
  }
  return Result<CsvRecord>(std::move(fields));
}

}  // namespace halvion
