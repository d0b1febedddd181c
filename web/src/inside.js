// What is inside the machine: the registers (CC as its flags), the disassembly at PC and a
// memory pane that follows an address, a label or a register. Values changed since the last
// run or step began are marked; registers can be set while the program is paused.
import { address, hex, labelValue } from './machine.js';

const $ = (id) => document.getElementById(id);

const WIDTH = { PC: 4, A: 2, B: 2, D: 4, X: 4, Y: 4, U: 4, S: 4, DP: 2, CC: 2 };
const FLAGS = ['E', 'F', 'H', 'I', 'N', 'Z', 'V', 'C'];
const FLAGNAMES = {
  E: 'entire state stacked', F: 'FIRQ masked', H: 'half carry', I: 'IRQ masked',
  N: 'negative', Z: 'zero', V: 'overflow', C: 'carry',
};
const DISLINES = 8;
const MEMROWS = 8;

// What the panes call back: setReg(name, value) when a register is typed in, and refused(why).
let hooks = { setReg() {}, refused() {} };
export function configureInside(h) {
  hooks = h;
}

// ---- Registers.

// The value typed into register name's field: hexadecimal digits, "$" before them or not, as many
// as the register has (CC also "%" and up to eight binary digits); NaN when it is none.
function typedValue(name, text) {
  const t = text.trim();
  const bin = name === 'CC' && /^%[01]{1,8}$/.test(t);
  const hexDigits = new RegExp(`^\\$?[0-9A-Fa-f]{1,${WIDTH[name]}}$`);
  return bin ? parseInt(t.slice(1), 2) : hexDigits.test(t) ? parseInt(t.replace('$', ''), 16) : NaN;
}

// Sets register name from what its field holds (or puts the field back, saying why not).
function commit(name, input) {
  const v = typedValue(name, input.value);
  if (Number.isNaN(v)) {
    const forms = name === 'CC' ? ', or % and 8 binary digits' : '';
    hooks.refused(`${name}: '${input.value}' is not ${WIDTH[name]} hexadecimal digits or fewer${forms}.`);
    input.value = input.dataset.value;
    return;
  }
  input.dataset.value = input.value;
  hooks.setReg(name, v);
}

const fields = new Map(); // name: input, the flags by letter
// A register's field, named as it is shown (label), taking its "$" or "%" besides its digits.
function registerField(name, label) {
  const input = document.createElement('input');
  input.id = `reg-${name}`;
  input.spellcheck = false;
  input.size = WIDTH[name] + 1;
  input.maxLength = name === 'CC' ? 9 : WIDTH[name] + 1;
  input.setAttribute('aria-label', label);
  input.addEventListener('change', () => commit(name, input));
  fields.set(name, input);
  return input;
}
// The registers' names, as the machine names them (createRegisters).
let registers = [];

// Makes the registers' fields for the machine's registers (names, in its order; CC as its flags
// too): once the module has loaded, before the panes are first shown.
export function createRegisters(names) {
  registers = names;
  for (const name of names) {
    if (name === 'CC') continue;
    const label = document.createElement('label');
    label.className = 'reg';
    label.textContent = name;
    const input = registerField(name, name === 'D' ? 'D (A and B)' : name);
    label.htmlFor = input.id;
    $('regs').append(label, input);
  }
  const ccRow = document.createElement('div');
  ccRow.className = 'cc';
  ccRow.append(Object.assign(document.createElement('label'), { className: 'reg', textContent: 'CC', htmlFor: 'reg-CC' }));
  for (const [i, f] of FLAGS.entries()) {
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.id = `flag-${f}`;
    box.dataset.bit = String(7 - i);
    const label = document.createElement('label');
    label.className = 'flag';
    label.title = `${f}: ${FLAGNAMES[f]}`;
    label.append(box, f);
    box.addEventListener('change', () => {
      const cc = [...ccRow.querySelectorAll('input[type="checkbox"]')].reduce((v, b) => v | (b.checked ? 1 << Number(b.dataset.bit) : 0), 0);
      hooks.setReg('CC', cc);
    });
    fields.set(f, box);
    ccRow.append(label);
  }
  const ccField = registerField('CC', 'CC ($ and 2 hexadecimal digits, or % and 8 binary digits)');
  ccField.title = 'CC as $ and two hexadecimal digits or % and eight binary digits';
  ccRow.append(ccField);
  $('regs').append(ccRow);
}

// Sets the register whose field holds the focus from what was typed there and not yet taken (a
// key that runs or steps takes it first).
export function commitRegister() {
  for (const [name, input] of fields)
    if (document.activeElement === input && input.type !== 'checkbox' && input.value !== input.dataset.value) commit(name, input);
}

// Shows regs (as machine.regs gives them), each one that differs from was marked; editable
// when paused.
function showRegs(regs, was, paused) {
  for (const name of registers) {
    const input = fields.get(name);
    const text = name === 'CC' ? `$${hex(regs.CC, 2)}` : hex(regs[name], WIDTH[name]);
    // (Setting a field's value lays the page out: only a value that changes is set, and the
    // focused field's only when its register changed, so that what is being typed there stays.)
    if ((document.activeElement !== input || input.dataset.value !== text) && input.value !== text) input.value = text;
    if (input.dataset.value !== text) input.dataset.value = text;
    put(input, 'readOnly', !paused);
    input.classList.toggle('changed', was !== null && was[name] !== regs[name]);
  }
  for (const [i, f] of FLAGS.entries()) {
    const box = fields.get(f);
    const bit = 1 << (7 - i);
    put(box, 'checked', (regs.CC & bit) !== 0);
    put(box, 'disabled', !paused);
    box.parentElement.classList.toggle('changed', was !== null && ((was.CC ^ regs.CC) & bit) !== 0);
  }
}

// Sets property key of node to v, where it is not v already: a pane shown after every step
// changes only what changed.
function put(node, key, v) {
  if (node[key] !== v) node[key] = v;
}

// ---- The disassembly at PC.

const disRows = Array.from({ length: DISLINES }, () => $('disasm').appendChild(document.createElement('div')));

// DISLINES instructions from pc, each with its address, bytes and text, and the label of its
// address when the listing has one (labels: address to name).
function showDisassembly(machine, pc, mem, labels) {
  let a = pc;
  disRows.forEach((row, k) => {
    const { len, text } = machine.dis(a);
    const n = len || 1;
    const bytes = [];
    for (let i = 0; i < n; ++i) bytes.push(hex(mem[(a + i) & 0xffff], 2));
    put(row, 'className', k === 0 ? 'dis pc' : 'dis');
    const label = labels.get(a) || '';
    put(row, 'textContent', `${k === 0 ? '\u25B6' : ' '} ${hex(a, 4)}  ${bytes.join(' ').padEnd(15)} ${label.padEnd(9)}${text}`);
    a = (a + n) & 0xffff;
  });
}

// ---- Memory.

// Where the memory pane starts for what #mem-at holds: an address, a label (labels: name to
// address) or a register; null when it names none of these.
function memoryFrom(regs, names) {
  const t = $('mem-at').value.trim();
  const up = t.toUpperCase();
  if (up === 'DP') return regs.DP << 8;
  if (up in regs) return regs[up];
  const v = labelValue(names, t) ?? address(t);
  return Number.isNaN(v) ? null : v;
}

// The memory pane's rows, made once: each the address, 16 bytes (spans, a blank between) and the
// text.
const memRows = Array.from({ length: MEMROWS }, () => {
  const row = $('memory').appendChild(document.createElement('div'));
  const at = row.appendChild(document.createTextNode(''));
  const bytes = [];
  for (let i = 0; i < 16; ++i) {
    bytes.push(row.appendChild(document.createElement('span')));
    row.append(i === 7 ? '  ' : ' ');
  }
  const text = row.appendChild(document.createTextNode(''));
  return { row, at, bytes, text };
});

// MEMROWS rows of 16 bytes around what #mem-at names, in hexadecimal and as text; bytes that
// differ from was (a copy of the memory, or null) are marked, the byte named too, and the row
// where the addresses wrap round from $FFFF to $0000. While #mem-at names nothing, the rows
// shown last stay, marked as not current.
function showMemory(mem, was, regs, names) {
  const from = memoryFrom(regs, names);
  const pre = $('memory');
  $('mem-at').classList.toggle('bad', from === null);
  pre.classList.toggle('stale', from === null);
  put(pre, 'title', from === null ? `Not current: '${$('mem-at').value}' is not an address, a label of the listing or a register` : '');
  if (from === null) return;
  const start = from & 0xfff0;
  memRows.forEach(({ row, at, bytes, text }, r) => {
    const addr = (start + 16 * r) & 0xffff;
    const wraps = r > 0 && addr === 0;
    put(row, 'className', wraps ? 'wrap' : '');
    put(row, 'title', wraps ? 'The addresses wrap round from $FFFF to $0000' : '');
    put(at, 'data', `${hex(addr, 4)}  `);
    let chars = '';
    bytes.forEach((b, i) => {
      const a = (addr + i) & 0xffff;
      put(b, 'textContent', hex(mem[a], 2));
      if (b.dataset.addr !== hex(a, 4)) b.dataset.addr = hex(a, 4);
      put(b, 'className', [was && was[a] !== mem[a] ? 'changed' : '', a === from ? 'at' : ''].filter(Boolean).join(' '));
      chars += mem[a] >= 0x20 && mem[a] < 0x7f ? String.fromCharCode(mem[a]) : '.';
    });
    put(text, 'data', ` ${chars}`);
  });
}

// Shows the machine: registers, disassembly and memory; before is { regs, mem } as they were
// when the last run or step began (or null), labels the listing's { byAddress, byName } maps.
export function showInside(machine, before, labels, paused) {
  const regs = machine.regs();
  const mem = machine.mem();
  showRegs(regs, before && before.regs, paused);
  showDisassembly(machine, regs.PC, mem, labels.byAddress);
  showMemory(mem, before && before.mem, regs, labels.byName);
}

// The state to compare with later: the registers and a copy of the memory.
export function snapshot(machine) {
  return { regs: machine.regs(), mem: machine.mem().slice() };
}
