// The shipped examples: the menu that opens one, and Reset, which brings back the one the work
// started from. The menu is a button with a list: moving through the list only moves, Enter or
// a click opens the example.
import { view } from './editor.js';
import { say } from './status.js';
import { filesAre, setWork, work } from './tabs.js';
import { forgetWork } from './workspace.js';

const $ = (id) => document.getElementById(id);

// [{ label, files: [{ name, bytes }] }], as the page's folder lists them.
export let examples = [];

// Fetches the examples' index and files from the page's folder into examples, and fills the menu.
export async function loadExamples() {
  const reply = await fetch('examples/index.txt');
  if (!reply.ok) throw new Error('examples/index.txt');
  const index = await reply.text();
  const sets = index.split('\n').filter((l) => l.trim() !== '').map((l) => l.trim().split(/\s+/));
  // Each file once, though several examples share it.
  const got = new Map();
  for (const name of new Set(sets.flat())) {
    got.set(name, fetch(`examples/${name}`).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(name)))));
  }
  examples = await Promise.all(
    sets.map(async (names) => ({
      label: names.join(' + '),
      files: await Promise.all(names.map(async (name) => ({ name, bytes: new Uint8Array(await got.get(name)) }))),
    })),
  );
  const menu = $('examples-menu');
  for (const ex of examples) {
    const b = document.createElement('button');
    b.type = 'button';
    b.role = 'menuitem';
    b.tabIndex = -1;
    b.textContent = ex.label;
    b.addEventListener('click', () => openExample(ex));
    menu.append(b);
  }
}

// The example of that label, or the first one.
function findExample(label) {
  return examples.find((e) => e.label === label) || examples[0];
}

// Whether the files are still those of the example they came from, as shipped.
function pristine() {
  const from = findExample(work.example);
  return from !== undefined && filesAre(from.files);
}

// Opens example ex in place of the work (asking first when the work is not an example as shipped).
function openExample(ex) {
  closeMenu(false);
  if (!pristine() && !confirm(`Open the example ${ex.label} in place of the files here?`)) return;
  setWork(ex.files, 0, ex.label);
  say(`Example ${ex.label}: Ctrl+Enter assembles it.`);
  view.focus();
}

// ---- The menu.

const button = $('examples');
const menu = $('examples-menu');
const items = () => [...menu.querySelectorAll('[role="menuitem"]')];
let typed = ''; // the letters typed in the open menu, and when the last one came
let typedAt = 0;

// Opens the menu with item i focused.
function openMenu(i) {
  typed = '';
  menu.hidden = false;
  button.setAttribute('aria-expanded', 'true');
  const all = items();
  all[Math.max(0, Math.min(i, all.length - 1))]?.focus();
}

// Closes the menu, giving the button the focus again when refocus.
function closeMenu(refocus) {
  if (menu.hidden) return;
  menu.hidden = true;
  button.setAttribute('aria-expanded', 'false');
  if (refocus) button.focus();
}

button.addEventListener('click', () => (menu.hidden ? openMenu(0) : closeMenu(true)));
button.addEventListener('keydown', (e) => {
  if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
  e.preventDefault();
  openMenu(e.key === 'ArrowDown' ? 0 : items().length - 1);
});

// Arrows, Home and End move; typed letters move to the next example that starts with them;
// Escape closes; Enter and Space are the buttons' own and open the example.
menu.addEventListener('keydown', (e) => {
  const all = items();
  const i = all.indexOf(document.activeElement);
  const go = (k) => all[(k + all.length) % all.length].focus();
  if (e.key === 'ArrowDown') go(i + 1);
  else if (e.key === 'ArrowUp') go(i - 1);
  else if (e.key === 'Home') go(0);
  else if (e.key === 'End') go(all.length - 1);
  else if (e.key === 'Escape') closeMenu(true);
  else if (e.key === 'Tab') return closeMenu(false);
  else if (e.key.length === 1 && e.key !== ' ' && !e.ctrlKey && !e.metaKey && !e.altKey) {
    typed = e.timeStamp - typedAt < 800 ? typed + e.key.toLowerCase() : e.key.toLowerCase();
    typedAt = e.timeStamp;
    const k = all.findIndex((b) => b.textContent.toLowerCase().startsWith(typed));
    if (k >= 0) go(k);
  } else return;
  e.preventDefault();
});
menu.addEventListener('focusout', (e) => {
  if (!menu.contains(e.relatedTarget) && e.relatedTarget !== button) closeMenu(false);
});
document.addEventListener('pointerdown', (e) => {
  if (!menu.contains(e.target) && e.target !== button) closeMenu(false);
});

$('reset').addEventListener('click', () => {
  const ex = findExample(work.example);
  if (!pristine() && !confirm(`Bring back the example ${ex.label} as shipped? The files here are lost.`)) return;
  forgetWork(); // before the example is saved as the work: the store takes requests in order
  setWork(ex.files, 0, ex.label);
  say(`The example ${ex.label} is back.`);
});
