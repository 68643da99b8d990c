// Which program is recording which session history recording. A recording the page still
// records is stored as "active"; one whose program ended without ending it (killed, crashed)
// stays "active" for ever unless someone ends it. Each program holds a lock (flock) of its own
// on a small file per recording it keeps active, in the data folder's "recordings" folder, from
// before the recording is first stored until it ends or the program does; the kernel lets go
// of the locks of a program that died. At start the window ends every recording left active
// that no running program holds (recording_recovery.h), and a second program on the same data
// leaves a live one alone.
//
// The files are named after a digest of the recording's id, never the id itself: ids come from
// the page.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace halvion {

inline constexpr char kRecordingLocksFolder[] = "recordings";

// The status the page stores a recording under while it records it.
inline constexpr std::string_view kRecordingUnderWayStatus = "active";

// The lock file of recording `id` under the data folder `data_dir`.
std::filesystem::path recording_lock_file(const std::filesystem::path& data_dir, std::string_view id);

// This program holds recording `id` from now on (again holding it is nothing). Fails with the
// system's text when the folder or the file cannot be made; a recording another program holds
// fails with "Session history {id} is being recorded by another Halvion.".
Status hold_recording(const std::filesystem::path& data_dir, std::string_view id);

// This program lets go of recording `id` and removes its file (nothing when it did not hold it).
void release_recording(const std::filesystem::path& data_dir, std::string_view id);

// This program lets go of every recording it holds in `data_dir`.
void release_all_recordings(const std::filesystem::path& data_dir);

// Whether a running program holds recording `id` (this one included). A file that cannot be
// opened counts as held: when in doubt a recording is left alone.
bool recording_is_held(const std::filesystem::path& data_dir, std::string_view id);

}  // namespace halvion
