// The board the debugger runs the program on: korsim's board options as fields of a dialog
// (RAM and ROM ranges, the ACIA's and the PIA's address, the tick, the clock, host calls), each
// empty for the board's own value, read and checked by korsim's own routines. The settings are
// kept in the browser.
import { address, hex, labelValue, number, range } from './machine.js';

const $ = (id) => document.getElementById(id);

const KEY = 'korlin.board';
const FIELDS = ['ram', 'rom', 'acia', 'pia', 'tick', 'clock', 'start'];
// The board's own values, on the default board and on the host-call board, as korsim has them.
const OWN = {
  board: { ram: '0000-BFFF', rom: 'C000-FFFF', acia: 'E000', pia: 'E010', tick: '50', clock: '1000000', start: 'the reset vector' },
  host: { ram: '0000-FFFF', rom: '', acia: 'none', pia: 'none', tick: '0', clock: '1000000', start: 'the lowest address loaded' },
};
// korsim's option for each field.
const OPTIONS = { ram: '--ram', rom: '--rom', acia: '--acia', pia: '--pia', tick: '--tick', clock: '--clock', start: '--start' };
const NAMES = { ram: 'RAM', rom: 'ROM', acia: 'ACIA', pia: 'PIA', tick: 'Tick', clock: 'Clock', start: 'Start' };

// The settings as typed: { host, ram, rom, acia, pia, tick, clock, start }, '' for the board's
// own (start: where the program starts, an address or a label of the listing).
export let settings = load();

function load() {
  const s = { host: false, ram: '', rom: '', acia: '', pia: '', tick: '', clock: '', start: '' };
  try {
    const kept = JSON.parse(localStorage.getItem(KEY));
    if (kept && typeof kept === 'object') {
      s.host = kept.host === true;
      for (const f of FIELDS) if (typeof kept[f] === 'string') s[f] = kept[f];
    }
  } catch {
    // nothing kept
  }
  return s;
}

// The board the settings s describe, for machine.board, and where the program starts (null for
// the board's own start): { board, start, problem, fields } with problem '' when every field is
// sound, else the first fault in words, and fields the names of the fields at fault. labels maps
// the listing's label names to their values; without them (no assembly yet) a start that is not
// an address is not checked. check(board), when given, says why a board whose fields are sound
// cannot be built ('' when it can): korsim's own check of its ranges and devices.
export function boardOf(s = settings, labels = null, check = null) {
  const b = { host: s.host, ram: null, rom: null, acia: null, pia: null, tick: null, clock: null };
  const t = s.start.trim();
  let start = t === '' ? null : (labels && labelValue(labels, t)) ?? address(t);
  if (Number.isNaN(start) && !labels) start = null;
  const fault = (problem, ...fields) => ({ board: b, start, problem, fields });
  if (Number.isNaN(start)) return fault(`Start: '${t}' is neither an address ($0000-$FFFF) nor a label of the listing`, 'start');
  for (const f of ['ram', 'rom']) {
    const t = s[f].trim();
    if (!t) continue;
    b[f] = [];
    if (f === 'rom' && t === 'none') continue;  // no ROM, as korsim's --rom none
    for (const r of t.split(',').map((x) => x.trim())) {
      const lohi = range(r);
      if (!lohi) return fault(`${NAMES[f]}: '${r}' is not a range of whole pages, $xx00-$yyFF`, f);
      b[f].push(lohi);
    }
    if (b[f].length > 16) return fault(`${NAMES[f]}: more than 16 ranges`, f);
  }
  for (const f of ['acia', 'pia']) {
    const t = s[f].trim();
    if (!t) continue;
    b[f] = t === 'none' ? -1 : address(t);
    if (Number.isNaN(b[f])) return fault(`${NAMES[f]}: '${t}' is not an address ($0000-$FFFF) or none`, f);
  }
  for (const [f, lo, hi] of [['tick', 0, 10000], ['clock', 1, 100000000]]) {
    const t = s[f].trim();
    if (!t) continue;
    b[f] = number(t, hi);
    if (!(b[f] >= lo)) return fault(`${NAMES[f]}: '${t}' is not a number from ${lo} to ${hi}`, f);
  }
  const clash = check && check(b);
  if (clash) {
    // The devices' overlap, or (when the board without them still clashes) its memory's.
    const memory = check({ ...b, acia: -1, pia: -1 });
    return fault(clash, ...(memory ? ['ram', 'rom'] : ['acia', 'pia']));
  }
  return { board: b, start, problem: '', fields: [] };
}

// The characters a word may hold to be pasted bare into sh, bash and cmd alike, and those that
// no quoting carries through all three (sh expands $, ` and \ within double quotes, bash's
// history !, cmd's variables %).
const BARE = /^[A-Za-z0-9_.,:/+=@-]+$/;
const UNQUOTABLE = /["$`\\!%\x00-\x1f\x7f]/;

// A word of a command as sh, bash and cmd read it alike: bare, or within double quotes; null
// when no form is read alike by all three.
function shellWord(w) {
  if (BARE.test(w)) return w;
  return UNQUOTABLE.test(w) ? null : `"${w}"`;
}

// The korsim command that runs file on the board of settings s, written so that sh, bash and
// Windows' cmd read it alike: { text, problem }, problem naming a word none of them can be given
// ('' when there is none). Addresses are written without "$" (which a shell expands), with "0x"
// when the listing is named (so that no label of it is taken for one), numbers in decimal; a
// start that is a label names the listing beside file. labels: as for boardOf.
export function boardCommand(file, s = settings, labels = null) {
  const words = ['korsim'];
  const bad = [];
  const word = (w) => {
    const q = shellWord(w);
    if (q === null) bad.push(w);
    words.push(q ?? `"${w}"`);
  };
  if (s.host) words.push('--host');
  const t = s.start.trim();
  const value = t && labels ? labelValue(labels, t) : undefined;
  // A start that names a label: one of the listing, or (before an assembly) any that is not an
  // address. korsim finds it in the listing, unless its name cannot be pasted: then its value.
  const isLabel = t !== '' && (value !== undefined || (labels === null && Number.isNaN(address(t))));
  const listing = isLabel && (value === undefined || shellWord(t) !== null) ? file.replace(/\.s19$/, '.lst') : '';
  if (listing) {
    words.push('--listing');
    word(listing);
  }
  const addr = (v) => `${listing ? '0x' : ''}${hex(v, 4)}`;
  for (const f of FIELDS) {
    const v = s[f].trim();
    if (!v) continue;
    if (f === 'ram' || f === 'rom') {
      for (const r of v.split(',').map((x) => x.trim())) {
        const lohi = range(r);
        words.push(OPTIONS[f]);
        word(lohi ? `${addr(lohi[0])}-${addr(lohi[1])}` : r);
      }
      continue;
    }
    words.push(OPTIONS[f]);
    const a = address(v);
    const n = number(v, Number.MAX_SAFE_INTEGER);
    if (f === 'tick' || f === 'clock') word(Number.isNaN(n) ? v : String(n));
    else if (f === 'start' && isLabel) word(listing ? t : addr(value));
    else if (v === 'none' || Number.isNaN(a)) word(v);
    else word(addr(a));
  }
  // A file whose name begins as an option does must come after "--".
  if (file.startsWith('--')) words.push('--');
  word(file);
  const problem = bad.length
    ? `${bad.map((w) => `'${w}'`).join(', ')} holds a character that sh, bash and cmd read differently: the command cannot be pasted as it stands.`
    : '';
  return { text: words.join(' '), problem };
}

// Shows the fields of s in the dialog.
function fill(s) {
  $('bd-host').checked = s.host;
  for (const f of FIELDS) $(`bd-${f}`).value = s[f];
}
// Shows the board's own value faintly in each field, for a host-call board or not.
function placeholders(host) {
  for (const f of FIELDS) $(`bd-${f}`).placeholder = OWN[host ? 'host' : 'board'][f] || 'none';
}
// The settings as the dialog holds them.
function typed() {
  const s = { host: $('bd-host').checked };
  for (const f of FIELDS) s[f] = $(`bd-${f}`).value;
  return s;
}

let file = 'prog.s19';
let applied = () => {};
let labels = null;
let check = null;
// Opens the dialog for the program's object file name; applied() is called when new settings are
// taken. labels: the listing's labels (null before an assembly), check(board): the machine's
// check of a board (see boardOf). A start that is not an address is taken as a label, looked up
// when the program starts.
export function openBoardPanel(objectName, listingLabels, boardCheck, onApplied) {
  file = objectName;
  labels = listingLabels;
  check = boardCheck;
  applied = onApplied;
  fill(settings);
  update();
  $('board').showModal();
}
function update() {
  const s = typed();
  placeholders(s.host);
  const command = boardCommand(file, s, labels);
  $('bd-command').textContent = command.text;
  const { problem, fields } = boardOf(s, labels, check);
  $('bd-problem').textContent = problem || command.problem;
  for (const f of FIELDS) {
    const bad = fields.includes(f);
    $(`bd-${f}`).classList.toggle('bad', bad);
    if (bad) $(`bd-${f}`).setAttribute('aria-invalid', 'true');
    else $(`bd-${f}`).removeAttribute('aria-invalid');
  }
  $('bd-apply').disabled = problem !== '';
}
$('board-form').addEventListener('input', update);
// Apply takes the settings at once (the dialog closes after).
$('board-form').addEventListener('submit', (e) => {
  if (e.submitter?.value !== 'apply') return;
  settings = typed();
  try {
    localStorage.setItem(KEY, JSON.stringify(settings));
  } catch {
    // kept for this page only
  }
  applied();
});
