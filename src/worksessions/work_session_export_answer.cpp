#include "worksessions/work_session_export_answer.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/engine/record_writer.h"
#include "records/json/json_writer.h"
#include "records/work_session_export.h"
#include "store/db_error.h"
#include "store/row_query.h"
#include "store/session_history_rows.h"
#include "worksessions/activity_lists.h"
#include "worksessions/work_session_export_package.h"

namespace halvion {
namespace {

// The package's text goes into `text` a part at a time; each part is then quoted onto the end
// of the answer and dropped.
class QuotedTextWriter {
 public:
  static constexpr std::size_t kKeptTextCapacity = std::size_t{16} << 20;

  QuotedTextWriter() { answer_.push_back('"'); }
  std::string& text() { return text_; }
  // Room for `bytes` more of the answer, past the text not yet quoted.
  void reserve(std::size_t bytes) { answer_.reserve(answer_.size() + 2 * text_.size() + bytes); }
  void flush() {
    append_json_string_content(answer_, text_);
    text_.clear();
    // A part of many megabytes (the timeline of a long Work Session) is not kept as room.
    if (text_.capacity() > kKeptTextCapacity) std::string().swap(text_);
  }
  QuotedJsonText finish() && {
    flush();
    answer_.push_back('"');
    return QuotedJsonText{std::move(answer_)};
  }

 private:
  std::string answer_;
  std::string text_;
};

// What the recordings' texts weigh in the database, with room for the keys, the indentation
// and the quoting twice over (the package's and the answer's: a line feed stored as one byte
// is three in the answer, an escape character seven). The answer is reserved at twice this
// size: a reservation is only address space until written, while an answer that outgrew its
// buffer would be copied whole into a larger one, holding it twice for a moment.
constexpr char kRecordingBytesSql[] =
    "SELECT length(CAST(raw_terminal_stream AS BLOB)) + (SELECT COALESCE(SUM("
    "length(CAST(command AS BLOB)) + length(CAST(raw_input AS BLOB)) + "
    "length(CAST(submitted_command AS BLOB)) + length(CAST(normalized_command AS BLOB)) + "
    "length(CAST(parser_version AS BLOB)) + length(CAST(raw_terminal_output AS BLOB)) + "
    "length(CAST(output AS BLOB)) + 1024), 0) FROM session_history_commands "
    "WHERE session_id = ?1) FROM session_history_sessions WHERE id = ?1";

Result<std::size_t> expected_history_bytes(SqliteConnection& connection,
                                           const std::vector<SessionHistoryRecord>& recordings) {
  std::uint64_t bytes = 4096;
  for (const SessionHistoryRecord& recording : recordings) {
    ASSIGN_OR_RETURN(const std::int64_t weight,
                     with_inventory_db_error(
                         query_one_row_sql(connection, kRecordingBytesSql, {recording.id},
                                           [](const SqliteStatement& row) {
                                             return row.column_int64(0);
                                           })
                             .to_result()));
    bytes += static_cast<std::uint64_t>(weight) + 2048;
  }
  return static_cast<std::size_t>(2 * bytes);
}

}  // namespace

Result<QuotedJsonText> write_work_session_export_answer(SqliteConnection& connection,
                                                        std::string_view id) {
  ASSIGN_OR_RETURN(const WorkSessionExportPackage head,
                   work_session_build_export_package_head(connection, id));
  // Which recordings and in what order, without their raw streams or commands; each is
  // completed in turn.
  ASSIGN_OR_RETURN(std::vector<SessionHistoryRecord> recordings,
                   with_inventory_db_error(collect_work_session_history_rows(
                       connection, id, RawTerminalText::left_out)));
  ASSIGN_OR_RETURN(const std::size_t history_bytes,
                   expected_history_bytes(connection, recordings));

  // The parts before the recordings stay unquoted until the answer's room is known.
  QuotedTextWriter writer;
  bool reserved = false;
  Status status = ok_status();
  {
    using record_writer_detail::write_field_value;
    JsonContainerWriter package(writer.text(), JsonLayout::pretty, 0, JsonContainer::object);
    for_each_field(kRecordTable<WorkSessionExportPackage>, [&](const auto& field, std::size_t) {
      if (!status.ok()) return;
      package.key(field.key);
      using Member = std::remove_cvref_t<decltype(head.*field.member)>;
      if constexpr (std::is_same_v<Member, std::vector<SessionHistoryRecord>>) {
        writer.reserve(history_bytes);
        reserved = true;
        JsonContainerWriter list(writer.text(), JsonLayout::pretty, package.inner_level(),
                                 JsonContainer::array);
        for (SessionHistoryRecord& recording : recordings) {
          status = session_history_complete_for_work_session(connection, id, recording);
          if (!status.ok()) return;
          list.element();
          write_field_value(writer.text(), recording, JsonLayout::pretty, list.inner_level());
          recording = SessionHistoryRecord();
          writer.flush();
        }
        list.end();
      } else {
        write_field_value(writer.text(), head.*field.member, JsonLayout::pretty,
                          package.inner_level());
      }
      if (reserved) writer.flush();
    });
    if (!status.ok()) return std::move(status).take_error();
    package.end();
  }
  return std::move(writer).finish();
}

}  // namespace halvion
