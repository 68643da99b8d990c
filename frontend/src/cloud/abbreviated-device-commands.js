// @ts-check
// Device command lines that set a secret, in the short forms the devices take: a Cisco-style
// CLI accepts any unique beginning of each keyword ("usern ops pass X", "snmp-server comm X",
// "ip nhrp auth X", "en sec X"), so no marker word need be spelt out. Each shape lists its
// keywords with the shortest beginning counted (the part before "["), "*" for any one word,
// "..." for any words, and "$" for the secret itself ("$auth": a group's authentication value,
// which "md5" is not and "text" only introduces). A shape matches at any word of a line, after
// a prompt glued to it too ("R1(config-if)#ip nhrp auth X"). The back end holds the same table
// (src/cloud/abbreviated_device_commands.cpp); tests/fixtures/sensitive-text-cases.json holds
// the cases both are tested against. Pure.

export const ABBREVIATED_SECRET_COMMANDS = [
  'en[able] pa[ssword]|sec[ret] $',
  'usern[ame] * ... pa[ssword]|sec[ret] $',
  'snmp[-server] comm[unity] $',
  'snmp-s[erver] us[er] $',
  'ip nh[rp] au[thentication] $',
  'standby|vrrp|glbp * au[thentication] $auth',
  'tacacs-s[erver]|radius-s[erver] k[ey] $',
  'cr[ypto] isa[kmp] k[ey] $',
  'ip os[pf] authentication-k[ey]|mes[sage-digest-key] $',
  'ntp authentication-k[ey] $',
  'key-s[tring] $',
  'wpa-p[sk] $',
  'sec[urity] wpa ak[m] ps[k] set[-key] $',
  'sec[urity] wpa ps[k] set[-key] $',
  'set-key $',
];

/** @typedef {{ word: string, shortest: number }} Keyword */
/** @typedef {{ kind: 'keywords', keywords: Keyword[] } | { kind: 'any' } | { kind: 'gap' } | { kind: 'value', auth: boolean }} Element */

/** @param {string} text @returns {Element} */
function element(text) {
  if (text === '*') return { kind: 'any' };
  if (text === '...') return { kind: 'gap' };
  if (text.startsWith('$')) return { kind: 'value', auth: text === '$auth' };
  const keywords = text.split('|').map((alternative) => {
    const open = alternative.indexOf('[');
    const word = alternative.replace(/[[\]]/g, '');
    return { word, shortest: open < 0 ? word.length : open };
  });
  return { kind: 'keywords', keywords };
}

const SHAPES = ABBREVIATED_SECRET_COMMANDS.map((shape) => shape.split(' ').map(element));

// A gap spans the options between a user's name and its password ("privilege 15 view V"); a
// bound keeps the scan linear in the line.
const MOST_GAP_WORDS = 8;

/** @param {string} c */
const isBlank = (c) => c === ' ' || c === '\t';
// A prompt glued to the command ends in one of these.
/** @param {string} c */
const endsPrompt = (c) => c === '#' || c === '>';

/**
 * The words of one line: runs of other than blanks, a prompt glued to the front of one cut off.
 * @param {string} line
 */
function wordsOf(line) {
  /** @type {string[]} */
  const words = [];
  let at = 0;
  while (at < line.length) {
    while (at < line.length && isBlank(line[at])) at += 1;
    let end = at;
    let start = at;
    while (end < line.length && !isBlank(line[end])) {
      if (endsPrompt(line[end])) start = end + 1;
      end += 1;
    }
    if (start < end) words.push(line.slice(start, end));
    at = end;
  }
  return words;
}

/** @param {Keyword[]} keywords @param {string} word */
const abbreviates = (keywords, word) => keywords.some((k) => word.length >= k.shortest && k.word.startsWith(word));

/**
 * Whether the shape's elements from `e` on match the words from `w` on.
 * @param {Element[]} shape @param {number} e @param {string[]} words @param {number} w
 * @returns {boolean}
 */
function matches(shape, e, words, w) {
  if (e === shape.length) return true;
  const part = shape[e];
  if (part.kind === 'gap') {
    const last = Math.min(words.length, w + MOST_GAP_WORDS);
    for (let from = w; from <= last; from += 1) if (matches(shape, e + 1, words, from)) return true;
    return false;
  }
  const word = words[w];
  if (word === undefined || word.startsWith('|')) return false;
  if (part.kind === 'any') return matches(shape, e + 1, words, w + 1);
  if (part.kind === 'keywords') return abbreviates(part.keywords, word) && matches(shape, e + 1, words, w + 1);
  if (!part.auth) return true;
  // A group's authentication: "md5" names a key chain or string (caught as such), "text" comes
  // before the string.
  if ('md5'.startsWith(word)) return false;
  return !'text'.startsWith(word) || (words[w + 1] !== undefined && !words[w + 1].startsWith('|'));
}

/**
 * Whether one line (its A-Z folded) sets a secret with a device command in any short form.
 * @param {string} line
 */
export function setsDeviceSecretAbbreviated(line) {
  // Every shape needs a keyword and a value.
  if (!line.includes(' ') && !line.includes('\t')) return false;
  const words = wordsOf(line);
  for (let w = 0; w < words.length; w += 1) {
    const first = words[w][0];
    for (const shape of SHAPES) {
      const head = /** @type {{ keywords: Keyword[] }} */ (shape[0]).keywords;
      if (head.some((k) => k.word[0] === first) && matches(shape, 0, words, w)) return true;
    }
  }
  return false;
}
