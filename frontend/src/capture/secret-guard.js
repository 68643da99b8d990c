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
// to. Found inside longer words too ("Kennwort", "palavra-passe"). The back end's rule holds the
// same words; the shared table of prompts tests both.
const SECRET_PROMPT_WORDS = [
  'password', 'passwd', 'passphrase', 'pass phrase', 'passcode', 'verification code', 'one-time',
  'senha', 'palavra-passe', 'contrase\u00f1a', 'mot de passe', 'kennwort', 'passwort', 'wachtwoord',
  'has\u0142o', 'jelsz\u00f3', 'parola', 'parol\u0103', 'salasana', 'l\u00f6senord', 'adgangskode', 'passord',
  '\u043f\u0430\u0440\u043e\u043b\u044c', '\u03ba\u03c9\u03b4\u03b9\u03ba\u03cc\u03c2', '\u03ba\u03c9\u03b4\u03b9\u03ba\u03cc\u03c3', '\u015fifre', 'm\u1eadt kh\u1ea9u',
  '\u5bc6\u7801', '\u5bc6\u78bc', '\u53e3\u4ee4', '\u30d1\u30b9\u30ef\u30fc\u30c9', '\uc554\ud638', '\ube44\ubc00\ubc88\ud638',
];
// Short words that name a secret only as words of their own: "Enter PIN:", "Token:", not
// "Spinning up:" or "Tokens:".
const SECRET_PROMPT_SHORT_WORDS = ['otp', 'pin', 'key', 'token', 'secret', 'clave', 'heslo'];
// A prompt ends in one of these: a colon (or the full-width one) after a phrase that names the
// secret anywhere; a question mark or ">" only right after the word, in a line of a few words
// ("Password?", "Enable password>"), so that a sentence that asks about a password, or a
// folder named "passwords", is not taken for a prompt.
const COLON_MARKS = [':', '\uff1a'];
const SHORT_MARKS = ['?', '\uff1f', '>'];
const MOST_WORDS_BEFORE_MARK = 3;
const PROMPT_LAST_UNIT = /[:>#$%?\uff1a\uff1f]$/;
const ANSI_SEQUENCE = /\u001B\[[0-?]*[ -/]*[@-~]|\u001B[@-Z\\-_]/g;
// A letter or digit of any script: what a word of its own has on neither side.
const WORD_UNIT = /[\p{L}\p{N}]/u;

export const PROMPT_BUFFER_UNITS = 500;

/**
 * @typedef {object} GuardedTab
 * @property {{ connectionProtocol?: string } | null} [device]
 * @property {string} [telnetPromptBuffer]
 * @property {number} [sensitiveInputLinesRemaining]
 * @property {boolean} [telnetRedactNextPastedLine]
 * @property {SecretEcho | null} [secretEcho] what the device may still echo of withheld keys
 * @property {string} [secretPromptShown] the secret prompt showing (its screen line and text), '' for none
 * @property {string} [secretPromptAnswered] the last secret prompt whose answer was taken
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
export function isTelnetTab(tab) {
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
  tab.telnetPromptBuffer = '';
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
export function trackTelnetPrompt(tab, outputChunk) {
  // Only the output's current line matters. No escape sequence holds a CR or LF, so the line
  // after the chunk's last break can be cut out before the sequences are removed.
  const chunk = String(outputChunk ?? '');
  // A chunk without a break is common (a long line, a keystroke's echo): a forward search
  // tells that faster than a search from the end.
  const lastBreak = Math.max(lastIndexIfAny(chunk, '\n'), lastIndexIfAny(chunk, '\r'));
  const line = chunk.slice(lastBreak + 1);
  const current = stripAnsi(line);
  // Only the buffer's length of the line's end is kept: the older rest is not joined first.
  const joined = lastBreak >= 0 || current.length >= PROMPT_BUFFER_UNITS
    ? current : (tab.telnetPromptBuffer ?? '') + current;
  const buffer = joined.slice(-PROMPT_BUFFER_UNITS);
  tab.telnetPromptBuffer = buffer;
  // Every prompt below ends in one of these, white space aside; most output lines do not.
  if (!PROMPT_LAST_UNIT.test(buffer.trimEnd())) return false;
  if (asksForSecret(tab, buffer)) {
    tab.sensitiveInputLinesRemaining = 1;
    tab.telnetRedactNextPastedLine = isTelnetTab(tab) && isUserNamePrompt(buffer);
    return true;
  }
  if (isShellPrompt(buffer)) {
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
 * @typedef {object} SecretEcho what the device may still echo of withheld keys
 * @property {string} text their printable units, lower case
 * @property {number} at how many of them the output has shown in a row
 * @property {boolean} lineEnded the withheld line has ended: the device's next line end ends its echo
 */

/**
 * Keys the guard withheld (or a line that turned out to answer a secret prompt): what the device
 * echoes of them, in any letter case, is masked in the output the page keeps.
 * @param {GuardedTab} tab
 * @param {string} keys
 * @param {boolean} lineEnded
 */
export function expectSecretEcho(tab, keys, lineEnded) {
  let text = '';
  for (let i = 0; i < keys.length; i += 1) {
    const unit = keys.charCodeAt(i);
    if (unit === 27) i = scanEscapeSequence(keys, i).nextIndex - 1;
    else if (isPrintableUnit(unit)) text += keys[i].toLowerCase();
  }
  if (!text && !tab.secretEcho) return;
  const pending = tab.secretEcho ?? { text: '', at: 0, lineEnded: false };
  tab.secretEcho = { text: pending.text + text, at: pending.at, lineEnded };
}

/**
 * An output chunk with the device's echo of withheld keys masked ("*" for each unit): each unit
 * that is the next one of the withheld keys, or their first again (the device drew the line
 * anew). Escape sequences pass whole. The echo ends at the first line end the device draws
 * after the withheld line ended.
 * @param {GuardedTab} tab
 * @param {string} chunk
 */
export function maskSecretEcho(tab, chunk) {
  const echo = tab.secretEcho;
  if (!echo || !chunk) return chunk;
  let out = '';
  let i = 0;
  while (i < chunk.length) {
    const unit = chunk.charCodeAt(i);
    if (unit === 27) {
      const { nextIndex } = scanEscapeSequence(chunk, i);
      out += chunk.slice(i, nextIndex);
      i = nextIndex;
      continue;
    }
    if (unit === 10 && echo.lineEnded) {
      tab.secretEcho = null;
      return out + chunk.slice(i);
    }
    const folded = chunk[i].toLowerCase();
    if (isPrintableUnit(unit) && echo.at < echo.text.length && folded === echo.text[echo.at]) {
      echo.at += 1;
      out += '*';
    } else if (isPrintableUnit(unit) && folded === echo.text[0]) {
      echo.at = 1;
      out += '*';
    } else {
      out += chunk[i];
    }
    i += 1;
  }
  return out;
}
