// The typed secrets of a Work Session, as its forwarded events are redacted with, kept between
// events: finding them reads every recording of the Work Session with its commands, which a
// long Work Session makes the largest part of each event. They are kept with the database
// file's change counter (sound_file_memo.h) and read again only after the file was written, by
// this program or another; a file in write-ahead-log mode, whose counter does not move, is read
// every time.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "cloud/forwarded_event_redaction.h"
#include "store/sqlite_connection.h"

namespace halvion {

// The secrets of the Work Session `work_session_id` in the connection's file, read from its
// saved recordings unless known at the file's present change counter. Fails with the read's
// failure.
Result<std::shared_ptr<const ForwardedEventSecrets>> work_session_forwarded_event_secrets(
    SqliteConnection& connection, const std::string& work_session_id);

}  // namespace halvion
