// The files of the work in tabs, in command-line order: one editor state each, the open one in
// the editor; adding, moving, renaming and removing them, opening files from the computer, and
// keeping the work in the browser.
import { editorState, view } from './editor.js';
import { say, showCursor } from './status.js';
import { fileName, nameProblem, saveWork } from './workspace.js';

const $ = (id) => document.getElementById(id);

// The work: files [{ name, state }] in tab order, the open one, the example the work started
// from (which Reset brings back) and the errors of each file in the last assembly.
export const work = { files: [], active: 0, example: '', errorCounts: [] };

// The files as the editors hold them now: [{ name, text }] in tab order.
export function currentFiles() {
  if (view) work.files[work.active].state = view.state;
  return work.files.map((f) => ({ name: f.name, text: f.state.doc.toString() }));
}

// Hooks of the results: cleared() when the files are replaced. Set by configureTabs.
let hooks = { cleared() {} };

// Sets the handlers the tabs call (see hooks).
export function configureTabs(h) {
  hooks = h;
}

// The open file's name and cursor in the status line.
export function showOpenCursor() {
  showCursor(work.files[work.active].name, view.state);
}

// Replaces all files by list ([{ name, text }]), opens tab open, and notes the example they came
// from; the results of the last assembly go.
export function setWork(list, open, from) {
  work.files = list.map((f) => ({ name: f.name, state: editorState(f.text) }));
  work.active = Math.min(open, work.files.length - 1);
  work.example = from;
  view.setState(work.files[work.active].state);
  hooks.cleared();
  renderTabs();
  showOpenCursor();
  save();
}

// Shows file i in the editor, keeping the state of the one shown before.
export function openTab(i, focusEditor) {
  if (i === work.active) {
    if (focusEditor) view.focus();
    return;
  }
  work.files[work.active].state = view.state;
  work.active = i;
  view.setState(work.files[work.active].state);
  renderTabs();
  showOpenCursor();
  save();
  if (focusEditor) view.focus();
}

// ---- Saving.

let saveTimer = 0;
// Saves the work now; saveSoon saves it a moment after the last of a run of edits.
export function save() {
  clearTimeout(saveTimer);
  saveTimer = 0;
  if (!saveWork(currentFiles(), work.active, work.example))
    say('The browser does not keep the work (storage is full or off).');
}
export function saveSoon() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(save, 400);
}
addEventListener('pagehide', () => saveTimer && save());
document.addEventListener('visibilitychange', () => document.visibilityState === 'hidden' && saveTimer && save());

// ---- Tabs.

// Builds the tab list from the work, and enables the tab buttons that apply.
export function renderTabs() {
  const { files, active, errorCounts } = work;
  const bar = $('tabs');
  bar.replaceChildren();
  files.forEach((f, i) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.role = 'tab';
    b.className = 'tab';
    b.id = `tab-${i}`;
    b.setAttribute('aria-selected', String(i === active));
    b.setAttribute('aria-controls', 'editor');
    b.tabIndex = i === active ? 0 : -1;
    const name = document.createElement('span');
    name.className = 'tab-name';
    name.textContent = f.name;
    b.append(name);
    if (errorCounts[i]) {
      const n = document.createElement('span');
      n.className = 'tab-errors';
      n.textContent = errorCounts[i];
      n.title = `${errorCounts[i]} error${errorCounts[i] === 1 ? '' : 's'}`;
      b.append(n);
    }
    b.addEventListener('click', () => openTab(i, false));
    b.addEventListener('dblclick', () => renameTab());
    bar.append(b);
  });
  $('editor').setAttribute('aria-labelledby', `tab-${active}`);
  $('tab-left').disabled = active === 0;
  $('tab-right').disabled = active === files.length - 1;
  $('tab-remove').disabled = files.length === 1;
}

// Gives the open file's tab the focus.
function focusTab() {
  $(`tab-${work.active}`)?.focus();
}

// Tab list keys: arrows move between tabs, Alt+Shift+arrows move the file, F2 renames, Delete
// removes, Enter opens the editor.
$('tabs').addEventListener('keydown', (e) => {
  if (e.target.tagName === 'INPUT') return;
  const last = work.files.length - 1;
  const { active } = work;
  let handled = true;
  const go = (i) => {
    openTab(i, false);
    focusTab();
  };
  if (e.altKey && e.shiftKey && e.key === 'ArrowLeft') moveTab(-1);
  else if (e.altKey && e.shiftKey && e.key === 'ArrowRight') moveTab(1);
  else if (e.key === 'ArrowLeft') go(active === 0 ? last : active - 1);
  else if (e.key === 'ArrowRight') go(active === last ? 0 : active + 1);
  else if (e.key === 'Home') go(0);
  else if (e.key === 'End') go(last);
  else if (e.key === 'F2') renameTab();
  else if (e.key === 'Delete') removeTab();
  else if (e.key === 'Enter' && !e.ctrlKey && !e.metaKey) view.focus();
  else handled = false;
  if (handled) e.preventDefault();
});

// Moves the open file d places along the tab list (and so along the command line).
function moveTab(d) {
  const { files, errorCounts, active } = work;
  const j = active + d;
  if (j < 0 || j >= files.length) return;
  files[active].state = view.state;
  [files[active], files[j]] = [files[j], files[active]];
  [errorCounts[active], errorCounts[j]] = [errorCounts[j], errorCounts[active]];
  work.active = j;
  renderTabs();
  focusTab();
  save();
}

// BASE.asm, or BASE2.asm and so on, whichever no file has yet.
function uniqueName(base) {
  const taken = work.files.map((f) => f.name);
  for (let k = 1; ; ++k) {
    const n = k === 1 ? `${base}.asm` : `${base}${k}.asm`;
    if (!taken.includes(n)) return n;
  }
}

// Adds an empty file after the others, opens it and lets the user name it.
function addTab() {
  work.files[work.active].state = view.state;
  work.files.push({ name: uniqueName('new'), state: editorState('') });
  work.errorCounts.push(0);
  work.active = work.files.length - 1;
  view.setState(work.files[work.active].state);
  renderTabs();
  save();
  renameTab();
}

// Removes the open file (asking first when it holds text); the last file stays.
function removeTab() {
  const { files, errorCounts } = work;
  if (files.length === 1) return;
  const f = files[work.active];
  if (f.state.doc.length > 0 && !confirm(`Remove ${f.name} and its text?`)) return;
  files.splice(work.active, 1);
  errorCounts.splice(work.active, 1);
  work.active = Math.min(work.active, files.length - 1);
  view.setState(files[work.active].state);
  renderTabs();
  showOpenCursor();
  focusTab();
  save();
}

// Renames the open file in place: Enter or leaving the field keeps the name, Escape drops it.
function renameTab() {
  const tab = $(`tab-${work.active}`);
  if (!tab || tab.querySelector('input')) return;
  const input = document.createElement('input');
  input.className = 'tab-input';
  input.value = work.files[work.active].name;
  input.setAttribute('aria-label', 'File name');
  input.size = Math.max(8, input.value.length + 2);
  tab.replaceChildren(input);
  input.focus();
  input.select();
  let done = false;
  const finish = (keep) => {
    if (done) return;
    done = true;
    if (keep) {
      const name = fileName(input.value);
      const problem = nameProblem(name, work.files.filter((_, i) => i !== work.active).map((f) => f.name));
      if (problem) say(problem);
      else if (name !== work.files[work.active].name) {
        work.files[work.active].name = name;
        save();
        showOpenCursor();
      }
    }
    renderTabs();
    focusTab();
  };
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key !== 'Enter' && e.key !== 'Escape') return;
    e.preventDefault();
    finish(e.key === 'Enter');
  });
  input.addEventListener('click', (e) => e.stopPropagation());
  input.addEventListener('blur', () => finish(true));
}

// Offers bytes as a download named name.
function download(name, bytes) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 0);
}

$('tab-add').addEventListener('click', addTab);
$('tab-rename').addEventListener('click', renameTab);
$('tab-remove').addEventListener('click', removeTab);
$('tab-left').addEventListener('click', () => moveTab(-1));
$('tab-right').addEventListener('click', () => moveTab(1));
$('tab-save').addEventListener('click', () => {
  const f = currentFiles()[work.active];
  download(f.name, new TextEncoder().encode(f.text));
});

// ---- Files from the computer.

$('open').addEventListener('click', () => $('openfile').click());
$('openfile').addEventListener('change', async (e) => {
  const { files } = work;
  const picked = [...e.target.files];
  e.target.value = '';
  files[work.active].state = view.state;
  for (const file of picked) {
    const name = fileName(file.name);
    const text = await file.text();
    const at = files.findIndex((f) => f.name === name);
    if (at >= 0) {
      files[at].state = files[at].state.update({
        changes: { from: 0, to: files[at].state.doc.length, insert: text },
      }).state;
    } else if (!nameProblem(name, [])) {
      files.push({ name, state: editorState(text) });
      work.errorCounts.push(0);
    } else {
      say(`${file.name}: ${nameProblem(name, [])}`);
      continue;
    }
    work.active = at >= 0 ? at : files.length - 1;
  }
  view.setState(files[work.active].state);
  renderTabs();
  showOpenCursor();
  save();
});
