// Which program is recording which session history recording. A recording the page still
// records is stored as "active"; one whose program ended without ending it (killed, crashed)
// stays "active" for ever unless someone ends it. Each program holds a lock of its own on a
// small file per recording it keeps active, in the data folder's "recordings" folder, from
// before the recording is first stored until it ends or the program does; the kernel lets go
// of the locks of a program that died. At start the window ends every recording left active
// that no running program holds (recording_recovery.h), and a second program on the same data
// leaves a live one alone.
//
// One holder at a time: the lock is an open-file-description lock on the file the path names.
// A holder checks, once it has the lock, that the path still names the file it locked (the
// holder before it may have removed that file in between) and else starts again on the new
// one; a holder removes its file while it still holds it. So the file at the path is the only
// one anybody holds, and a look at it (recording_is_held) sees every holder, without taking
// a lock that would turn a holder away.
//
// The files are named after a digest of the recording's id, never the id itself: ids come from
// the page. Each hold keeps a descriptor open; holds take at most half of the program's limit
// of open files, so that the rest of the program never runs short because of them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvion {

inline constexpr char kRecordingLocksFolder[] = "recordings";

// The status the page stores a recording under while it records it.
inline constexpr std::string_view kRecordingUnderWayStatus = "active";

// The lock file of recording `id` under the data folder `data_dir`.
std::filesystem::path recording_lock_file(const std::filesystem::path& data_dir, std::string_view id);

struct RecordingHold {
  enum class Outcome {
    held,              // this program holds the recording (again holding it is nothing)
    held_by_another,   // another running program holds it
    unavailable,       // no hold could be taken: `why` says what failed
  };
  Outcome outcome = Outcome::held;
  // held_by_another: "Session history {id} is being recorded by another Halvion."; unavailable:
  // "Inventory database error: could not {create|open|lock} recordings/{file}: {e}", or that
  // the program holds as many recordings as its limit of open files allows.
  std::string why;
};

// This program holds recording `id` from now on, unless another program does or no hold can
// be taken.
RecordingHold hold_recording(const std::filesystem::path& data_dir, std::string_view id);

// Writes `why` to the program's log the first time a hold is unavailable, and nothing later:
// the recordings are then stored without their hold.
void log_recording_hold_unavailable(const std::string& why);

// This program lets go of recording `id` and removes its file (nothing when it did not hold it).
void release_recording(const std::filesystem::path& data_dir, std::string_view id);

// This program lets go of every recording it holds in `data_dir`.
void release_all_recordings(const std::filesystem::path& data_dir);

// Whether a running program holds recording `id` (this one included). A file that cannot be
// looked at counts as held: when in doubt a recording is left alone.
bool recording_is_held(const std::filesystem::path& data_dir, std::string_view id);

// Removes the file of recording `id` when nobody holds it (after its recording was ended).
void remove_free_recording_file(const std::filesystem::path& data_dir, std::string_view id);

}  // namespace halvion
