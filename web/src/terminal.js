// The board's face: a terminal on the ACIA (what the program transmits appears there, keys
// typed there go to the receiver) and port B of the PIA as eight LEDs.
import { Terminal } from '@xterm/xterm';
import '@xterm/xterm/css/xterm.css';

import { decode } from './bytes.js';

const $ = (id) => document.getElementById(id);

const ROWS = 12;
let term = null;
let typed = () => {};

// Creates the terminal in #terminal (once, when it is first in sight); keys(bytes) receives what
// is typed there.
export function createTerminal(keys) {
  typed = keys;
  if (term) return;
  const dark = matchMedia('(prefers-color-scheme: dark)').matches;
  term = new Terminal({
    rows: ROWS,
    cols: 80,
    fontSize: 12,
    fontFamily: getComputedStyle(document.body).getPropertyValue('--mono'),
    cursorBlink: true,
    scrollback: 1000,
    theme: dark ? { background: '#0e1116', foreground: '#e3e8ee' } : { background: '#11161d', foreground: '#e8edf3' },
  });
  term.open($('terminal'));
  term.textarea?.setAttribute('aria-label', 'Terminal: what you type goes to the ACIA');
  // Typed characters as bytes: one for each up to U+00FF, UTF-8 for the others.
  const utf8 = new TextEncoder();
  term.onData((d) => {
    const bytes = [];
    for (const c of d) {
      const v = c.codePointAt(0);
      if (v < 0x100) bytes.push(v);
      else bytes.push(...utf8.encode(c));
    }
    typed(bytes);
  });
  // Tab is the program's, but Escape then Tab leaves the terminal, as it leaves the editor.
  let escaped = false;
  term.attachCustomKeyEventHandler((e) => {
    if (e.type !== 'keydown') return true;
    const leave = escaped && e.key === 'Tab';
    escaped = e.key === 'Escape';
    return !leave;
  });
  // As many columns as the pane is wide.
  new ResizeObserver(fit).observe($('terminal'));
  fit();
}

// The width of one character of the terminal's font, measured once.
let cell = 0;
function cellWidth() {
  if (cell) return cell;
  const probe = document.createElement('span');
  probe.style.cssText = `position:absolute;visibility:hidden;white-space:pre;font-size:${term.options.fontSize}px`;
  probe.style.fontFamily = term.options.fontFamily;
  probe.textContent = 'W'.repeat(40);
  document.body.append(probe);
  cell = probe.getBoundingClientRect().width / 40;
  probe.remove();
  return cell;
}

function fit() {
  const width = $('terminal').clientWidth - 16;
  if (!term || width <= 0) return;
  const cols = Math.max(20, Math.floor(width / cellWidth()));
  if (cols !== term.cols) term.resize(cols, ROWS);
}

// Bytes the program transmitted, shown one character a byte.
export function termWrite(bytes) {
  if (!term || !bytes.length) return;
  term.write(decode(bytes, 'latin1'));
}

export function termClear() {
  term?.reset();
}

// ---- The LEDs of port B.

const leds = [];
for (let bit = 7; bit >= 0; --bit) {
  const e = document.createElement('span');
  e.className = 'led';
  e.title = `PB${bit}`;
  $('leds').append(e);
  leds.push(e);
}

// Lights the LEDs of the output bits of port B that are 1 ({ out, dir } as machine.portB gives
// it), or hides them when the board has no PIA (port null).
export function showLeds(port) {
  $('leds').hidden = !port;
  if (!port) return;
  const on = port.out & port.dir;
  leds.forEach((e, i) => e.classList.toggle('on', ((on >> (7 - i)) & 1) === 1));
  $('leds').setAttribute('aria-label', `Port B LEDs: ${on.toString(2).padStart(8, '0')}`);
  $('leds').dataset.value = String(on);
}
