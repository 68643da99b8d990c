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

import { deviceProtocol } from '../core/devices.js';
import { endsLikeShellPrompt } from './prompt-shapes.js';

const LOGIN_PROMPT = /(?:^|\s)(?:login|username|user name|usuario|usu[aá]rio|password|senha)\s*[:>]\s*$/i;
const USER_NAME_PROMPT = /(?:^|\s)(?:login|username|user name|usuario|usu[aá]rio)\s*[:>]\s*$/i;
const PASSWORD_WORD_PROMPT = /(?:^|\s)(?:password|senha)\s*[:>]\s*$/i;
// A line ending in ":" (or the full-width colon) that names one of these asks for a secret,
// however long the rest: "Password for admin:", "[sudo] password for ops: ", "Enter passphrase for
// key '/home/.../id_ed25519': ", "Enter PASSCODE: ", "Verification code: " (one-time codes), and
// the word for password in the languages devices are set up in. The back end's rule holds the
// same words; the shared table of prompts tests both.
const SECRET_PROMPT_WORDS = [
  'password', 'passwd', 'passphrase', 'pass phrase', 'passcode', 'verification code', 'one-time',
  'senha', 'contrase\u00f1a', 'mot de passe', 'kennwort', 'passwort', 'wachtwoord', 'has\u0142o',
  '\u043f\u0430\u0440\u043e\u043b\u044c', '\u041f\u0430\u0440\u043e\u043b\u044c', 'l\u00f6senord',
  '\u5bc6\u7801', '\u30d1\u30b9\u30ef\u30fc\u30c9',
];
// Short words that name a secret only as words of their own: "Enter PIN:", "Token:", not
// "Spinning up:" or "Tokens:".
const SECRET_PROMPT_SHORT_WORDS = /(?:^|[^a-z0-9])(?:otp|pin|key|token|secret|clave|heslo)(?:[^a-z0-9]|$)/;
const PROMPT_LAST_UNIT = /[:>#$%\uff1a]$/;
const ANSI_SEQUENCE = /\u001B\[[0-?]*[ -/]*[@-~]|\u001B[@-Z\\-_]/g;

export const PROMPT_BUFFER_UNITS = 500;

/**
 * @typedef {object} GuardedTab
 * @property {{ connectionProtocol?: string } | null} [device]
 * @property {string} [telnetPromptBuffer]
 * @property {number} [sensitiveInputLinesRemaining]
 * @property {boolean} [telnetRedactNextPastedLine]
 */

/** @param {string} text */
export function stripAnsi(text) {
  const value = String(text ?? '');
  // Output mostly reaches here without sequences: no pattern pass over it then.
  return value.indexOf('\u001b') < 0 ? value : value.replace(ANSI_SEQUENCE, '');
}

/**
 * Whether a line ending in ":" names a secret (the phrase form of a password prompt). One
 * pass per word over the line, whatever its length; only A-Z are folded, as the back end does.
 * @param {string} text
 */
function isSecretPhrasePrompt(text) {
  const line = String(text ?? '').trimEnd();
  if (!line.endsWith(':') && !line.endsWith('\uff1a')) return false;
  const folded = line.replace(/[A-Z]+/g, (letters) => letters.toLowerCase());
  return SECRET_PROMPT_WORDS.some((word) => folded.includes(word)) || SECRET_PROMPT_SHORT_WORDS.test(folded);
}

/** @param {string} text */
export function isPasswordPrompt(text) {
  return PASSWORD_WORD_PROMPT.test(text) || isSecretPhrasePrompt(text);
}

/** @param {string} text */
export function isLoginPrompt(text) {
  return LOGIN_PROMPT.test(text) || isSecretPhrasePrompt(text);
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
 * Empties the guard fields (a recording starts or ends, the history is cleared).
 * @param {GuardedTab} tab
 */
export function clearSecretGuard(tab) {
  tab.telnetPromptBuffer = '';
  tab.sensitiveInputLinesRemaining = 0;
  tab.telnetRedactNextPastedLine = false;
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
  const telnet = isTelnetTab(tab);
  if (telnet ? isLoginPrompt(buffer) : isPasswordPrompt(buffer)) {
    tab.sensitiveInputLinesRemaining = 1;
    tab.telnetRedactNextPastedLine = telnet && isUserNamePrompt(buffer);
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
