// The board the debugger runs the program on: korsim's board options as fields of a dialog
// (RAM and ROM ranges, the ACIA's and the PIA's address, the tick, the clock, host calls), each
// empty for the board's own value. The settings are kept in the browser.
import { address, labelValue } from './machine.js';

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

// A number as korsim reads one: decimal digits, or hexadecimal after "$" or "0x"; NaN if not.
function number(t) {
  const m = /^(?:\$|0[xX])([0-9A-Fa-f]+)$/.exec(t);
  if (m) return parseInt(m[1], 16);
  return /^[0-9]+$/.test(t) ? Number(t) : NaN;
}

// The board the settings s describe, for machine.board, and where the program starts (null for
// the board's own start): { board, start, problem } with problem '' when every field is sound,
// else the first fault in words. labels maps the listing's label names to their values; without
// them (no assembly yet) a start that is not an address is not checked.
export function boardOf(s = settings, labels = null) {
  const b = { host: s.host, ram: null, rom: null, acia: null, pia: null, tick: null, clock: null };
  const t = s.start.trim();
  let start = t === '' ? null : (labels && labelValue(labels, t)) ?? address(t);
  if (Number.isNaN(start) && !labels) start = null;
  if (Number.isNaN(start)) return { board: b, start, problem: `Start: '${t}' is neither an address ($0000-$FFFF) nor a label of the listing` };
  for (const f of ['ram', 'rom']) {
    const t = s[f].trim();
    if (!t) continue;
    b[f] = [];
    for (const r of t.split(',').map((x) => x.trim())) {
      const [lo, hi] = r.split('-').map(address);
      if (r.split('-').length !== 2 || !(lo <= hi) || (lo & 0xff) !== 0 || (hi & 0xff) !== 0xff)
        return { board: b, start, problem: `${NAMES[f]}: '${r}' is not a range of whole pages, $xx00-$yyFF` };
      b[f].push([lo, hi]);
    }
    if (b[f].length > 16) return { board: b, start, problem: `${NAMES[f]}: more than 16 ranges` };
  }
  for (const f of ['acia', 'pia']) {
    const t = s[f].trim();
    if (!t) continue;
    b[f] = t === 'none' ? -1 : address(t);
    if (Number.isNaN(b[f])) return { board: b, start, problem: `${NAMES[f]}: '${t}' is not an address ($0000-$FFFF) or none` };
  }
  for (const [f, lo, hi] of [['tick', 0, 10000], ['clock', 1, 100000000]]) {
    const t = s[f].trim();
    if (!t) continue;
    b[f] = number(t);
    if (!(b[f] >= lo && b[f] <= hi)) return { board: b, start, problem: `${NAMES[f]}: '${t}' is not a number from ${lo} to ${hi}` };
  }
  return { board: b, start, problem: '' };
}

// The korsim command that runs file on the board of settings s (with the listing beside it when
// the start is a label).
export function boardCommand(file, s = settings) {
  const words = ['korsim'];
  if (s.host) words.push('--host');
  if (s.start.trim() && Number.isNaN(address(s.start.trim()))) words.push('--listing', file.replace(/\.s19$/, '.lst'));
  for (const f of FIELDS) {
    const t = s[f].trim();
    if (!t) continue;
    if (f === 'ram' || f === 'rom') for (const r of t.split(',')) words.push(OPTIONS[f], r.trim());
    else words.push(OPTIONS[f], t);
  }
  words.push(file);
  return words.join(' ');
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
// Opens the dialog for the program's object file name; applied() is called when new settings are
// taken. A start that is not an address is taken as a label, looked up when the program starts.
export function openBoardPanel(objectName, onApplied) {
  file = objectName;
  applied = onApplied;
  fill(settings);
  update();
  $('board').showModal();
}
function update() {
  const s = typed();
  placeholders(s.host);
  $('bd-command').textContent = boardCommand(file, s);
  const { problem } = boardOf(s);
  $('bd-problem').textContent = problem;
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
