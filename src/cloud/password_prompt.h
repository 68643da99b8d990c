// Secrets typed at a password prompt inside a terminal session (enable, su, a device's own
// "Password:", a key's passphrase, a one-time code) hold no marker word, so the marker test
// alone would publish them. A command counts as typed at a prompt when the output of the
// command before it in the same recording ends, trailing white space aside, at a password
// prompt; or when it was typed ahead of one: sent while the command before it was still
// running (its output ends at no prompt), the device not echoing it, so that its own output
// holds, before anything else, only the echo of that command and then the password prompt
// (a paste of `su -c true root` with the password, `enable` and its secret typed quickly).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cloud/sensitive_text_redaction.h"
#include "records/session_history_records.h"
#include "records/work_session_export.h"

namespace halvion {

// Whether one line of output asks for a secret: it ends, trailing white space aside, with ":"
// (or the full-width colon) and names a password, passwd, pass phrase, passcode, verification
// code, one-time code or the word for password in another language, or has OTP, PIN, key,
// token or secret as a word of its own; or it ends in "?" (or the full-width one) or ">" right
// after such a word, with at most three words before it. Letter case aside in every script;
// linear in the line's length.
bool is_password_prompt_line(std::string_view line);

// Whether the output ends at such a prompt.
bool output_ends_at_password_prompt(std::string_view output);

// For each command of the recording, whether it was typed at a password prompt.
std::vector<bool> commands_typed_at_password_prompt(const SessionHistoryRecord& recording);

// For each command of the recording, whether it is published masked whole: typed at a password
// prompt, or one of the texts that carry the line (command, raw input, submitted and normalized
// command) is sensitive. The texts are judged one by one, so a line mended with the cursor keys
// ("enable scret X", Left, "e") holds its marker only in the command: its raw input goes with it.
std::vector<bool> commands_masked_whole(const SessionHistoryRecord& recording,
                                        const SensitiveTextRedactor& redactor);

// The command with every text typed or printed in it replaced by the redaction text (absent
// optional texts stay absent; its times, its Work Session id, numbers, flags and the output
// summary stay: the program wrote them, not the engineer).
SessionHistoryCommandRecord masked_prompted_command(const SessionHistoryCommandRecord& command);

// What was typed at every prompt of the recordings: the command, submitted and raw input
// texts, trimmed, the empty ones left out.
std::vector<std::string> texts_typed_at_password_prompts(
    const std::vector<SessionHistoryRecord>& recordings);

// Those of the package's recordings of at least 4 characters (shorter ones would hide too much
// innocent text).
std::vector<std::string> secrets_typed_at_password_prompts(const WorkSessionExportPackage& package);

// The redaction of the package's texts: the markers, and those secrets everywhere but in the
// ids the program gave the package's rows (the Work Session's, its recordings', terminals',
// timeline events' and evidence's) and in timestamps.
SensitiveTextRedactor package_redactor(const WorkSessionExportPackage& package);

}  // namespace halvion
