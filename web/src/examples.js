// The shipped examples: the menu that opens one, and Reset, which brings back the one the work
// started from.
import { view } from './editor.js';
import { say } from './status.js';
import { currentFiles, setWork, work } from './tabs.js';
import { forgetWork } from './workspace.js';

const $ = (id) => document.getElementById(id);

// [{ label, files: [{ name, text }] }], as the page's folder lists them.
export let examples = [];

// Fetches the examples' index and files from the page's folder into examples, and fills the menu.
export async function loadExamples() {
  const reply = await fetch('examples/index.txt');
  if (!reply.ok) throw new Error('examples/index.txt');
  const index = await reply.text();
  const sets = index.split('\n').filter((l) => l.trim() !== '').map((l) => l.trim().split(/\s+/));
  // Each file once, though several examples share it.
  const texts = new Map();
  for (const name of new Set(sets.flat())) {
    texts.set(name, fetch(`examples/${name}`).then((r) => (r.ok ? r.text() : Promise.reject(new Error(name)))));
  }
  examples = await Promise.all(
    sets.map(async (names) => ({
      label: names.join(' + '),
      files: await Promise.all(names.map(async (name) => ({ name, text: await texts.get(name) }))),
    })),
  );
  const menu = $('examples');
  for (const ex of examples) {
    const o = document.createElement('option');
    o.value = ex.label;
    o.textContent = ex.label;
    menu.append(o);
  }
}

// The example of that label, or the first one.
function findExample(label) {
  return examples.find((e) => e.label === label) || examples[0];
}

// Whether the files are still those of the example they came from, as shipped.
function pristine() {
  const from = findExample(work.example);
  const now = currentFiles();
  return (
    from !== undefined &&
    now.length === from.files.length &&
    now.every((f, i) => f.name === from.files[i].name && f.text === from.files[i].text)
  );
}

$('examples').addEventListener('change', (e) => {
  const ex = examples.find((x) => x.label === e.target.value);
  e.target.value = '';
  if (!ex) return;
  if (!pristine() && !confirm(`Open the example ${ex.label} in place of the files here?`)) return;
  setWork(ex.files, 0, ex.label);
  say(`Example ${ex.label}: Ctrl+Enter assembles it.`);
  view.focus();
});

$('reset').addEventListener('click', () => {
  const ex = findExample(work.example);
  if (!confirm(`Bring back the example ${ex.label} as shipped? The files here are lost.`)) return;
  forgetWork();
  setWork(ex.files, 0, ex.label);
  say(`The example ${ex.label} is back.`);
});
