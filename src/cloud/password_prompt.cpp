#include "cloud/password_prompt.h"

#include <glib.h>

#include <array>

#include "base/unicode_text.h"
#include "cloud/sensitive_text_redaction.h"

namespace halvion {
namespace {

// The words the page's rule holds too (the shared table of prompts tests both), lower case, in
// UTF-8: the word for password in the languages devices and servers are set to among them (as
// their servers' log-in modules ask; a word's stem where the word is inflected). Found inside
// longer words too.
constexpr std::array<std::string_view, 70> kPromptWords = {
    "password", "passwd", "passphrase", "pass phrase", "passcode", "verification code", "one-time",
    "senha", "palavra-passe", "contrase\u00f1a", "mot de passe", "kennwort", "passwort",
    "wachtwoord", "has\u0142o", "jelsz\u00f3", "parola", "parol\u0103", "salasana", "l\u00f6senord",
    "adgangskode", "passord", "\u043f\u0430\u0440\u043e\u043b",
    "\u03ba\u03c9\u03b4\u03b9\u03ba\u03cc\u03c2", "\u03ba\u03c9\u03b4\u03b9\u03ba\u03cc\u03c3",
    "\u015fifre", "m\u1eadt kh\u1ea9u", "\u5bc6\u7801", "\u5bc6\u78bc", "\u53e3\u4ee4",
    "\u30d1\u30b9\u30ef\u30fc\u30c9", "\uc554\ud638", "\ube44\ubc00\ubc88\ud638", "contrasenya",
    "parool", "pasahitz", "lozink", "\u043b\u043e\u0437\u0438\u043d\u043a",
    "\u05e1\u05e1\u05de\u05d4", "\u05e1\u05d9\u05e1\u05de\u05d4",
    "\u0643\u0644\u0645\u0629 \u0627\u0644\u0633\u0631", "\u0643\u0644\u0645\u0629 \u0633\u0631",
    "\u0643\u0644\u0645\u0629 \u0627\u0644\u0645\u0631\u0648\u0631",
    "\u0631\u0645\u0632 \u0639\u0628\u0648\u0631", "\u06af\u0630\u0631\u0648\u0627\u0698\u0647",
    "\u015fifr\u0259", "pasvort", "\u10de\u10d0\u10e0\u10dd\u10da",
    "\u092a\u093e\u0938\u0935\u0930\u094d\u0921", "\u0936\u092c\u094d\u0926\u0915\u0942\u091f",
    "\u0917\u0941\u092a\u094d\u0924\u0936\u092c\u094d\u0926",
    "\u09aa\u09be\u09b8\u0993\u09af\u09bc\u09be\u09b0\u09cd\u09a1",
    "\u0997\u09c1\u09aa\u09cd\u09a4\u09b6\u09ac\u09cd\u09a6",
    "\u0e23\u0e2b\u0e31\u0e2a\u0e1c\u0e48\u0e32\u0e19", "slapta\u017eod", "lykilor\u00f0",
    "cyfrinair", "fjal\u00ebkalim", "focal faire",
    "\u049b\u04b1\u043f\u0438\u044f \u0441\u04e9\u0437", "\u043d\u0443\u0443\u0446 \u04af\u0433",
    "kata sandi", "\u0b95\u0b9f\u0bb5\u0bc1\u0b9a\u0bcd\u0b9a\u0bca\u0bb2\u0bcd",
    "\u0c38\u0c02\u0c15\u0c47\u0c24\u0c2a\u0c26\u0c2e\u0c41",
    "\u0c97\u0cc1\u0caa\u0ccd\u0ca4\u0caa\u0ca6",
    "\u0d05\u0d1f\u0d2f\u0d3e\u0d33\u0d35\u0d3e\u0d15\u0d4d\u0d15\u0d4d",
    "\u0a2a\u0a3e\u0a38\u0a35\u0a30\u0a21", "\u0aaa\u0abe\u0ab8\u0ab5\u0ab0\u0acd\u0aa1",
    "\u0dbb\u0dc4\u0dc3\u0dca\u0db4\u0daf\u0dba", "iphasiwedi"};
// Short words that name a secret only as words of their own ("Enter PIN:", not "Spinning up:").
constexpr std::array<std::string_view, 10> kPromptShortWords = {
    "otp", "pin", "key", "token", "secret", "clave", "heslo", "sandi", "geslo", "parole"};
// A colon after a phrase that names the secret anywhere; "?" or ">" only right after the word,
// in a line of a few words ("Password?", "Enable password>"), so that a sentence asking about a
// password, or a folder named "passwords", is no prompt.
constexpr std::array<std::string_view, 2> kColonMarks = {":", "\uff1a"};
constexpr std::array<std::string_view, 3> kShortMarks = {"?", "\uff1f", ">"};
constexpr std::size_t kMostWordsBeforeMark = 3;
constexpr std::size_t kShortestTypedSecret = 4;

// `text` without Unicode white space at its end.
std::string_view trim_end(std::string_view text) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.empty()) return trimmed;
  return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += decode_utf8_char(text, pos).length) ++count;
  return count;
}

void mask(std::string& text) { text = kRedactedSensitiveText; }

// The code point that ends right before `end` (a UTF-8 boundary).
char32_t code_point_before(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return decode_utf8_char(text, start).code;
}

// A letter or digit of any script: what a word of its own has on neither side.
bool is_word_code(char32_t code) { return g_unichar_isalnum(static_cast<gunichar>(code)) != 0; }

// Whether `word` stands in `text` with no letter or digit on either side.
bool names_word(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + 1)) {
    const std::size_t after = at + word.size();
    if ((at == 0 || !is_word_code(code_point_before(text, at))) &&
        (after == text.size() || !is_word_code(decode_utf8_char(text, after).code))) {
      return true;
    }
  }
  return false;
}

// `text` ends with `word`, standing at its start or after white space (not after "@", "\" or
// "/": a host or folder named "key" is no prompt).
bool ends_with_word(std::string_view text, std::string_view word) {
  if (!text.ends_with(word)) return false;
  const std::size_t at = text.size() - word.size();
  return at == 0 || is_unicode_whitespace(code_point_before(text, at));
}

std::size_t word_count(std::string_view text) {
  std::size_t count = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decode_utf8_char(text, pos);
    const bool blank = is_unicode_whitespace(c.code);
    if (!blank && !in_word) ++count;
    in_word = !blank;
    pos += c.length;
  }
  return count;
}

template <std::size_t N>
std::string_view ending_mark(std::string_view text, const std::array<std::string_view, N>& marks) {
  for (std::string_view mark : marks) {
    if (text.ends_with(mark)) return mark;
  }
  return {};
}

}  // namespace

bool is_password_prompt_line(std::string_view line) {
  const std::string folded = to_unicode_lowercase(trim_end(line));
  const std::string_view text = folded;
  if (!ending_mark(text, kColonMarks).empty()) {
    for (std::string_view word : kPromptWords) {
      if (text.find(word) != std::string_view::npos) return true;
    }
    for (std::string_view word : kPromptShortWords) {
      if (names_word(text, word)) return true;
    }
    return false;
  }
  const std::string_view mark = ending_mark(text, kShortMarks);
  if (mark.empty()) return false;
  const std::string_view before = trim_end(text.substr(0, text.size() - mark.size()));
  auto answers = [&](std::string_view word) {
    return ends_with_word(before, word) &&
           word_count(before.substr(0, before.size() - word.size())) <= kMostWordsBeforeMark;
  };
  for (std::string_view word : kPromptWords) {
    if (answers(word)) return true;
  }
  for (std::string_view word : kPromptShortWords) {
    if (answers(word)) return true;
  }
  return false;
}

namespace {

// The lines of an output, cut at CR and LF (a CR alone also starts one: a redrawn prompt).
template <typename Fn>
void for_each_output_line(std::string_view output, const Fn& fn) {
  std::size_t start = 0;
  while (start <= output.size()) {
    const std::size_t end = output.find_first_of("\r\n", start);
    const std::size_t stop = end == std::string_view::npos ? output.size() : end;
    if (!fn(output.substr(start, stop - start))) return;
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

// Whether the output ends, trailing white space aside, at a shell's or device's prompt.
bool output_ends_at_shell_prompt(std::string_view output) {
  const std::string_view text = trim_end(output);
  if (text.empty()) return false;
  const char last = text.back();
  return (last == '#' || last == '>' || last == '$' || last == '%') &&
         !output_ends_at_password_prompt(text);
}

// `command` was typed ahead of the password prompt its output shows (see the file comment).
bool typed_ahead_of_password_prompt(const SessionHistoryCommandRecord& previous,
                                    const SessionHistoryCommandRecord& command) {
  if (output_ends_at_shell_prompt(previous.output)) return false;
  const std::string_view previous_text = trim_unicode_whitespace(previous.command);
  bool prompted = false;
  for_each_output_line(command.output, [&](std::string_view line) {
    if (trim_unicode_whitespace(line).empty()) return true;
    if (!previous_text.empty() && line.find(previous_text) != std::string_view::npos) return true;
    prompted = is_password_prompt_line(line);
    return false;
  });
  return prompted;
}

}  // namespace

bool output_ends_at_password_prompt(std::string_view output) {
  const std::string_view text = trim_end(output);
  // The last line; a carriage return alone also starts one (a redrawn prompt).
  const std::size_t line_start = text.find_last_of("\r\n");
  return is_password_prompt_line(line_start == std::string_view::npos
                                     ? text
                                     : text.substr(line_start + 1));
}

std::vector<bool> commands_typed_at_password_prompt(const SessionHistoryRecord& recording) {
  std::vector<bool> prompted(recording.commands.size(), false);
  for (std::size_t i = 1; i < recording.commands.size(); ++i) {
    const SessionHistoryCommandRecord& previous = recording.commands[i - 1];
    prompted[i] = output_ends_at_password_prompt(previous.output) ||
                  typed_ahead_of_password_prompt(previous, recording.commands[i]);
  }
  return prompted;
}

std::vector<bool> commands_masked_whole(const SessionHistoryRecord& recording,
                                        const SensitiveTextRedactor& redactor) {
  std::vector<bool> masked = commands_typed_at_password_prompt(recording);
  for (std::size_t i = 0; i < masked.size(); ++i) {
    const SessionHistoryCommandRecord& command = recording.commands[i];
    masked[i] = masked[i] || redactor.is_sensitive(command.command) ||
                redactor.is_sensitive(command.raw_input) ||
                redactor.is_sensitive(command.submitted_command) ||
                redactor.is_sensitive(command.normalized_command);
  }
  return masked;
}

SessionHistoryCommandRecord masked_prompted_command(const SessionHistoryCommandRecord& command) {
  SessionHistoryCommandRecord masked = command;
  mask(masked.command);
  mask(masked.raw_input);
  mask(masked.submitted_command);
  mask(masked.normalized_command);
  mask(masked.parser_version);
  mask(masked.raw_terminal_output);
  mask(masked.output);
  return masked;
}

std::vector<std::string> texts_typed_at_password_prompts(
    const std::vector<SessionHistoryRecord>& recordings) {
  std::vector<std::string> texts;
  for (const SessionHistoryRecord& recording : recordings) {
    const std::vector<bool> prompted = commands_typed_at_password_prompt(recording);
    for (std::size_t i = 0; i < prompted.size(); ++i) {
      if (!prompted[i]) continue;
      const SessionHistoryCommandRecord& command = recording.commands[i];
      for (const std::string* typed :
           {&command.command, &command.submitted_command, &command.raw_input}) {
        const std::string_view text = trim_unicode_whitespace(*typed);
        if (!text.empty()) texts.emplace_back(text);
      }
    }
  }
  return texts;
}

std::vector<std::string> secrets_typed_at_password_prompts(
    const WorkSessionExportPackage& package) {
  std::vector<std::string> secrets = texts_typed_at_password_prompts(package.session_history);
  std::erase_if(secrets, [](const std::string& text) {
    return code_point_count(text) < kShortestTypedSecret;
  });
  return secrets;
}

SensitiveTextRedactor package_redactor(const WorkSessionExportPackage& package) {
  std::vector<std::string> own_ids{package.work_session.id};
  for (const WorkSessionLinkedDevice& device : package.work_session.linked_devices) {
    if (device.terminal_session_id) own_ids.push_back(*device.terminal_session_id);
  }
  for (const SessionHistoryRecord& recording : package.session_history) {
    own_ids.push_back(recording.id);
  }
  for (const OperationalTimelineEventRecord& event : package.timeline_events) {
    own_ids.push_back(event.id);
  }
  for (const OperationalEvidenceRecord& evidence : package.evidence) {
    own_ids.push_back(evidence.id);
  }
  return SensitiveTextRedactor(secrets_typed_at_password_prompts(package), std::move(own_ids));
}

}  // namespace halvion
