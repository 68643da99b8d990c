// @ts-check
// Keeps typed log-in names and passwords out of everything the page records. The guard watches
// a tab's output for a log-in or password prompt at the end of the current line and then
// withholds the next input line (two when a user name and a password are pasted together) from
// the raw stream, the capture model and the fallback. The keystrokes still reach the device: the
// send starts before capture runs.
//
// On Telnet the whole log-in passes through the terminal, so user-name and password prompts
// both arm the guard. Inside an SSH session the log-in itself happens in the protocol, but
// `enable`, `su` or `sudo` still ask for a password on the terminal, so password prompts arm the
// guard on every tab; user-name prompts only on Telnet.
//
// A known prompt withholds its answer whatever the device echoes of it; that echo (in any letter
// case) is masked in every output the page keeps, as the keys are withheld.

import { deviceProtocol } from '../core/devices.js';
import { endsLikeShellPrompt } from './prompt-shapes.js';
import { isPrintableUnit, scanEscapeSequence } from './text.js';

const LOGIN_PROMPT = /(?:^|\s)(?:login|username|user name|usuario|usu[aá]rio|password|senha)\s*[:>]\s*$/i;
const USER_NAME_PROMPT = /(?:^|\s)(?:login|username|user name|usuario|usu[aá]rio)\s*[:>]\s*$/i;
// The words that name a secret, lower case: "Password for admin:", "[sudo] password for ops: ",
// "Enter passphrase for key '/home/.../id_ed25519': ", "Enter PASSCODE: ", "Verification code: "
// (one-time codes), and the word for password in the languages devices and servers are set
// to (as their servers' log-in modules ask, "Повторите ввод нового пароля: " among them: a
// word's stem where the word is inflected). Found inside longer words too ("Kennwort",
// "palavra-passe"). The back end's rule holds the
// same words; the shared table of prompts tests both.
const SECRET_PROMPT_WORDS = [
  'password', 'passwd', 'passphrase', 'pass phrase', 'passcode', 'verification code', 'one-time',
  'senha', 'palavra-passe', 'contrase\u00f1a', 'mot de passe', 'kennwort', 'passwort', 'wachtwoord',
  'has\u0142o', 'jelsz\u00f3', 'parola', 'parol\u0103', 'salasana', 'l\u00f6senord', 'adgangskode', 'passord',
  '\u043f\u0430\u0440\u043e\u043b', '\u03ba\u03c9\u03b4\u03b9\u03ba\u03cc\u03c2', '\u03ba\u03c9\u03b4\u03b9\u03ba\u03cc\u03c3', '\u015fifre', 'm\u1eadt kh\u1ea9u',
  '\u5bc6\u7801', '\u5bc6\u78bc', '\u53e3\u4ee4', '\u30d1\u30b9\u30ef\u30fc\u30c9', '\uc554\ud638', '\ube44\ubc00\ubc88\ud638',
  'contrasenya', 'parool', 'pasahitz', 'lozink', '\u043b\u043e\u0437\u0438\u043d\u043a',
  '\u05e1\u05e1\u05de\u05d4', '\u05e1\u05d9\u05e1\u05de\u05d4',
  '\u0643\u0644\u0645\u0629 \u0627\u0644\u0633\u0631', '\u0643\u0644\u0645\u0629 \u0633\u0631',
  '\u0643\u0644\u0645\u0629 \u0627\u0644\u0645\u0631\u0648\u0631',
  '\u0631\u0645\u0632 \u0639\u0628\u0648\u0631', '\u06af\u0630\u0631\u0648\u0627\u0698\u0647',
  '\u015fifr\u0259', 'pasvort', '\u10de\u10d0\u10e0\u10dd\u10da',
  '\u092a\u093e\u0938\u0935\u0930\u094d\u0921', '\u0936\u092c\u094d\u0926\u0915\u0942\u091f',
  '\u0917\u0941\u092a\u094d\u0924\u0936\u092c\u094d\u0926',
  '\u09aa\u09be\u09b8\u0993\u09af\u09bc\u09be\u09b0\u09cd\u09a1',
  '\u0997\u09c1\u09aa\u09cd\u09a4\u09b6\u09ac\u09cd\u09a6',
  '\u0e23\u0e2b\u0e31\u0e2a\u0e1c\u0e48\u0e32\u0e19', 'slapta\u017eod', 'lykilor\u00f0',
  'cyfrinair', 'fjal\u00ebkalim', 'focal faire',
  '\u049b\u04b1\u043f\u0438\u044f \u0441\u04e9\u0437', '\u043d\u0443\u0443\u0446 \u04af\u0433',
  'kata sandi', '\u0b95\u0b9f\u0bb5\u0bc1\u0b9a\u0bcd\u0b9a\u0bca\u0bb2\u0bcd',
  '\u0c38\u0c02\u0c15\u0c47\u0c24\u0c2a\u0c26\u0c2e\u0c41',
  '\u0c97\u0cc1\u0caa\u0ccd\u0ca4\u0caa\u0ca6',
  '\u0d05\u0d1f\u0d2f\u0d3e\u0d33\u0d35\u0d3e\u0d15\u0d4d\u0d15\u0d4d',
  '\u0a2a\u0a3e\u0a38\u0a35\u0a30\u0a21', '\u0aaa\u0abe\u0ab8\u0ab5\u0ab0\u0acd\u0aa1',
  '\u0dbb\u0dc4\u0dc3\u0dca\u0db4\u0daf\u0dba', 'iphasiwedi',
];
// Short words that name a secret only as words of their own: "Enter PIN:", "Token:", not
// "Spinning up:" or "Tokens:".
const SECRET_PROMPT_SHORT_WORDS = ['otp', 'pin', 'key', 'token', 'secret', 'clave', 'heslo', 'sandi', 'geslo', 'parole'];
// A prompt ends in one of these: a colon (or the full-width one) after a phrase that names the
// secret anywhere; a question mark or ">" only right after the word, in a line of a few words
// ("Password?", "Enable password>"), so that a sentence that asks about a password, or a
// folder named "passwords", is not taken for a prompt.
const COLON_MARKS = [':', '\uff1a'];
const SHORT_MARKS = ['?', '\uff1f', '>'];
const MOST_WORDS_BEFORE_MARK = 3;
const PROMPT_LAST_UNIT = /[:>#$%?\uff1a\uff1f]$/;
// A program switching the screen (to the alternate one or back) has ended or started: what it
// read of withheld keys it echoes no more.
const SCREEN_SWITCH = /^\u001B\[\?(?:[\d;]*;)?(?:47|1047|1049)(?:;[\d;]*)?[hl]$/;
// A sequence longer than this is no sequence a device sends; what is carried stays bounded.
const MOST_CARRIED_UNITS = 64;
const ANSI_SEQUENCE = /\u001B\[[0-?]*[ -/]*[@-~]|\u001B[@-Z\\-_]/g;
// A letter or digit of any script: what a word of its own has on neither side.
const WORD_UNIT = /[\p{L}\p{N}]/u;

const PROMPT_TAIL_UNITS = 500;

/**
 * @typedef {import('./types.js').GuardedTab} GuardedTab
 */

/** @param {string} text */
export function stripAnsi(text) {
  const value = String(text ?? '');
  // Output mostly reaches here without sequences: no pattern pass over it then.
  return value.indexOf('\u001b') < 0 ? value : value.replace(ANSI_SEQUENCE, '');
}

/** Whether `word` stands in `text` with no letter or digit on either side. @param {string} text @param {string} word */
function namesWord(text, word) {
  for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    const after = at + word.length;
    if ((at === 0 || !WORD_UNIT.test(text[at - 1])) && (after === text.length || !WORD_UNIT.test(text[after]))) return true;
  }
  return false;
}

/**
 * Whether `text` ends with `word` standing at its start or after white space (not after "@",
 * "\\" or "/": a host or folder named "key" is no prompt). @param {string} text @param {string} word
 */
function endsWithWord(text, word) {
  return text.endsWith(word) && (text.length === word.length || /\s/.test(text[text.length - word.length - 1]));
}

/**
 * Whether a line asks for a secret: it ends (white space aside) in a colon after a phrase that
 * names one anywhere, or in "?" or ">" right after such a word in a line of a few words. One
 * pass per word over the line, whatever its length; letter case aside in every script.
 * @param {string} text
 */
export function isPasswordPrompt(text) {
  const line = String(text ?? '').trimEnd().toLowerCase();
  const mark = line.at(-1) ?? '';
  if (COLON_MARKS.includes(mark)) {
    return SECRET_PROMPT_WORDS.some((word) => line.includes(word))
      || SECRET_PROMPT_SHORT_WORDS.some((word) => namesWord(line, word));
  }
  if (!SHORT_MARKS.includes(mark)) return false;
  const before = line.slice(0, -1).trimEnd();
  const word = [...SECRET_PROMPT_WORDS, ...SECRET_PROMPT_SHORT_WORDS].find((known) => endsWithWord(before, known));
  if (!word) return false;
  const rest = before.slice(0, before.length - word.length).trim();
  return !rest || rest.split(/\s+/).length <= MOST_WORDS_BEFORE_MARK;
}

/** @param {string} text */
export function isLoginPrompt(text) {
  return LOGIN_PROMPT.test(text) || isPasswordPrompt(text);
}

/** @param {string} text */
export function isUserNamePrompt(text) {
  return USER_NAME_PROMPT.test(text);
}

/** @param {string} text */
export function isShellPrompt(text) {
  const trimmed = String(text ?? '').trim();
  return !isLoginPrompt(trimmed) && endsLikeShellPrompt(trimmed);
}

/** @param {GuardedTab} tab */
function isTelnetTab(tab) {
  return deviceProtocol(tab?.device) === 'telnet';
}

/**
 * Whether a line of the tab's output asks for a secret: any log-in prompt on Telnet, a password
 * prompt on any tab.
 * @param {GuardedTab} tab
 * @param {string} line
 */
export function asksForSecret(tab, line) {
  return isTelnetTab(tab) ? isLoginPrompt(line) : isPasswordPrompt(line);
}

/**
 * Empties the guard fields (a recording starts or ends, the history is cleared).
 * @param {GuardedTab} tab
 */
export function clearSecretGuard(tab) {
  tab.promptTail = '';
  tab.sensitiveInputLinesRemaining = 0;
  tab.telnetRedactNextPastedLine = false;
  tab.secretEcho = null;
  tab.secretPromptShown = '';
  tab.secretPromptAnswered = '';
}

/**
 * Follows the output's current line; arms the guard at a prompt that asks for a secret (any
 * log-in prompt on Telnet, a password prompt on any tab) and disarms it at a shell prompt.
 * Returns whether such a prompt is showing; the caller then drops what was typed for it.
 * @param {GuardedTab} tab
 * @param {string} outputChunk
 */
export function watchForSecretPrompt(tab, outputChunk) {
  // Only the output's current line matters. No escape sequence holds a CR or LF, so the line
  // after the chunk's last break can be cut out before the sequences are removed.
  const chunk = String(outputChunk ?? '');
  // A chunk without a break is common (a long line, a keystroke's echo): a forward search
  // tells that faster than a search from the end.
  const lastBreak = Math.max(lastIndexIfAny(chunk, '\n'), lastIndexIfAny(chunk, '\r'));
  const line = chunk.slice(lastBreak + 1);
  const current = stripAnsi(line);
  // Only the tail's length of the line's end is kept: the older rest is not joined first.
  const joined = lastBreak >= 0 || current.length >= PROMPT_TAIL_UNITS
    ? current : (tab.promptTail ?? '') + current;
  const tail = joined.slice(-PROMPT_TAIL_UNITS);
  tab.promptTail = tail;
  // Every prompt below ends in one of these, white space aside; most output lines do not.
  if (!PROMPT_LAST_UNIT.test(tail.trimEnd())) return false;
  if (asksForSecret(tab, tail)) {
    tab.sensitiveInputLinesRemaining = 1;
    tab.telnetRedactNextPastedLine = isTelnetTab(tab) && isUserNamePrompt(tail);
    return true;
  }
  if (isShellPrompt(tail)) {
    tab.sensitiveInputLinesRemaining = 0;
    tab.telnetRedactNextPastedLine = false;
  }
  return false;
}

/** `text.lastIndexOf(unit)`, looked for from the start first. @param {string} text @param {string} unit */
function lastIndexIfAny(text, unit) {
  return text.indexOf(unit) < 0 ? -1 : text.lastIndexOf(unit);
}

/** @param {string} text @param {number} from */
function lineEndAfter(text, from) {
  for (let i = from; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    if (unit === 13 || unit === 10) return i;
  }
  return -1;
}

/**
 * The part of a keystroke chunk that may be recorded. While the guard is armed the next line
 * (up to and including its first CR or LF) is withheld; the caller drops the line being typed
 * with it, so nothing holds a withheld character.
 * @param {GuardedTab} tab
 * @param {string} inputChunk
 * @returns {string}
 */
export function filterSensitiveInput(tab, inputChunk) {
  const chunk = String(inputChunk ?? '');
  if (!((tab.sensitiveInputLinesRemaining ?? 0) > 0)) return chunk;
  let result = '';
  const end = lineEndAfter(chunk, 0);
  if (end >= 0) {
    tab.sensitiveInputLinesRemaining = 0;
    let rest = end + 1;
    if (tab.telnetRedactNextPastedLine && rest < chunk.length) {
      const secondEnd = lineEndAfter(chunk, rest);
      if (secondEnd >= 0) {
        rest = secondEnd + 1;
      } else {
        rest = chunk.length;
        tab.sensitiveInputLinesRemaining = 1;
      }
    }
    tab.telnetRedactNextPastedLine = false;
    result = chunk.slice(rest);
  }
  return result;
}

/**
 * @typedef {import('./types.js').SecretEcho} SecretEcho
 */

/** The printable units of some keys, lower case. @param {string} keys */
function printableText(keys) {
  let text = '';
  for (let i = 0; i < keys.length; i += 1) {
    const unit = keys.charCodeAt(i);
    if (unit === 27) i = scanEscapeSequence(keys, i).nextIndex - 1;
    else if (isPrintableUnit(unit)) text += keys[i].toLowerCase();
  }
  return text;
}

/**
 * Keys the guard withheld (or a line that turned out to answer a secret prompt): what the device
 * echoes of them, in any letter case, is masked in the output the page keeps. Each line of the
 * keys is looked for on a line of the device's of its own.
 * @param {GuardedTab} tab
 * @param {string} keys
 * @param {boolean} lineEnded
 */
export function expectSecretEcho(tab, keys, lineEnded) {
  const parts = keys.split(/\r\n?|\n/).map(printableText);
  // What follows the last line end is the line still being typed: nothing, when the keys end a line.
  if (parts.length > 1 && !parts.at(-1)) parts.pop();
  if (!parts.some(Boolean) && !tab.secretEcho) return;
  const pending = tab.secretEcho ?? { text: '', at: 0, lineEnded: false, next: [] };
  const next = [...(pending.next ?? [])];
  let text = pending.text;
  const [first, ...more] = parts;
  if (next.length) next[next.length - 1] += first;
  else text += first;
  tab.secretEcho = { text, at: pending.at, lineEnded, next: [...next, ...more] };
}

/**
 * An output chunk with the device's echo of withheld keys masked ("*" for each unit): each unit
 * that is the next one of the withheld keys, or their first again (the device drew the line
 * anew). Escape sequences pass whole. The echo ends at the first line end the device draws
 * after the withheld line ended, or where the screen switches (the program that read the keys
 * has ended, or another has started).
 * @param {GuardedTab} tab
 * @param {string} chunk
 */
export function maskSecretEcho(tab, chunk) {
  const echo = tab.secretEcho;
  if (!echo || !chunk) return chunk;
  // An escape sequence cut at the end of the last chunk goes on at the start of this one: it is
  // read whole, and only this chunk's part of it is returned.
  const carried = echo.carry ?? '';
  echo.carry = '';
  const text = carried + chunk;
  let out = '';
  let i = 0;
  while (i < text.length) {
    const unit = text.charCodeAt(i);
    if (unit === 27) {
      const { sequence, nextIndex } = scanEscapeSequence(text, i);
      out += sequence;
      if (nextIndex >= text.length && !isWholeSequence(sequence)) {
        echo.carry = sequence.slice(0, MOST_CARRIED_UNITS);
        return out.slice(carried.length);
      }
      if (SCREEN_SWITCH.test(sequence)) {
        tab.secretEcho = null;
        return (out + text.slice(nextIndex)).slice(carried.length);
      }
      i = nextIndex;
      continue;
    }
    if (unit === 10 && echo.next?.length) {
      echo.text = /** @type {string} */ (echo.next.shift());
      echo.at = 0;
    } else if (unit === 10 && echo.lineEnded) {
      tab.secretEcho = null;
      return (out + text.slice(i)).slice(carried.length);
    }
    const folded = text[i].toLowerCase();
    if (isPrintableUnit(unit) && echo.at < echo.text.length && folded === echo.text[echo.at]) {
      echo.at += 1;
      out += '*';
    } else if (isPrintableUnit(unit) && folded === echo.text[0]) {
      echo.at = 1;
      out += '*';
    } else {
      out += text[i];
    }
    i += 1;
  }
  return out.slice(carried.length);
}

/** Whether an escape sequence read to a text's end is whole: a CSI one has its final unit. @param {string} sequence */
function isWholeSequence(sequence) {
  if (sequence.length < 2) return false;
  if (sequence[1] !== '[') return true;
  const last = sequence.charCodeAt(sequence.length - 1);
  return sequence.length > 2 && last >= 64 && last <= 126;
}
