// The files of the work in tabs, in command-line order: one editor state each, the open one in
// the editor; adding, moving, renaming and removing them, opening files from the computer, the
// encoding a file is shown in, and keeping the work in the browser.
import { ENCODINGS, detect, isUtf8 } from './bytes.js';
import { breakLines, editorState, fileBytes, fileKind, view } from './editor.js';
import { say, showCursor } from './status.js';
import { fileName, nameProblem, outputProblem, saveWork } from './workspace.js';

const $ = (id) => document.getElementById(id);

// The work: files [{ id, name, state, errors }] in tab order (id stays with the file through
// moves and renames, errors counts its errors in the last assembly), the open one, and the
// example the work started from, which Reset brings back.
export const work = { files: [], active: 0, example: '' };
let nextId = 1;

// A file of the work holding bytes shown in encoding enc (detected when not given), with
// breakpoints at the line numbers of breaks.
function newFile(name, bytes, enc, breaks = []) {
  return { id: nextId++, name, state: editorState(bytes, enc || detect(bytes), breaks), errors: 0 };
}

// The files as the editors hold them now: [{ id, name, bytes, enc, breaks }] in tab order,
// breaks the line numbers of the breakpoints.
export function currentFiles() {
  if (view) work.files[work.active].state = view.state;
  return work.files.map((f) => ({
    id: f.id,
    name: f.name,
    bytes: fileBytes(f.state),
    enc: fileKind(f.state).enc,
    breaks: breakLines(f.state),
  }));
}

// Whether the files are now those of list ([{ name, bytes }]): the same names and bytes, in the
// same order.
export function filesAre(list) {
  const now = currentFiles();
  const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
  return now.length === list.length && now.every((f, i) => f.name === list[i].name && same(f.bytes, list[i].bytes));
}

// The index of the file with that id, or -1 when it is no longer there.
export function fileIndex(id) {
  return work.files.findIndex((f) => f.id === id);
}

// The editor state of file i: the editor's own for the open file.
export function fileState(i) {
  return i === work.active ? view.state : work.files[i].state;
}

// Applies the transaction tr (as view.dispatch takes one) to file i: through the editor
// for the open file.
export function updateFile(i, tr) {
  if (i === work.active) view.dispatch(tr);
  else work.files[i].state = work.files[i].state.update(tr).state;
}

// Hooks of the results: cleared() when the files are replaced, renamed() when a file's name or
// place changes or a file goes. Set by configureTabs.
let hooks = { cleared() {}, renamed() {} };

// Sets the handlers the tabs call (see hooks).
export function configureTabs(h) {
  hooks = h;
}

// The open file's name and cursor in the status line.
export function showOpenCursor() {
  showCursor(work.files[work.active].name, view.state);
}

// The open file's encoding and line end in the status line.
function showFileKind() {
  const { enc, crlf } = fileKind(view.state);
  const menu = $('encoding');
  menu.value = enc;
  // UTF-8 is offered only where the bytes are valid UTF-8.
  menu.querySelector('option[value="utf-8"]').disabled = enc !== 'utf-8' && !isUtf8(fileBytes(view.state));
  $('eol').textContent = crlf ? 'CR LF' : 'LF';
}

// Shows the open file in the editor, with its name, cursor and kind in the status line.
function showOpen() {
  view.setState(work.files[work.active].state);
  renderTabs();
  showOpenCursor();
  showFileKind();
}

// Replaces all files by list ([{ name, bytes, enc, breaks }], breaks optional), opens tab open,
// and notes the example they came from; the results of the last assembly go.
export function setWork(list, open, from) {
  work.files = list.map((f) => newFile(f.name, f.bytes, f.enc, f.breaks));
  work.active = Math.min(open, work.files.length - 1);
  work.example = from;
  hooks.cleared();
  showOpen();
  save();
}

// Shows file i in the editor, keeping the state of the one shown before.
export function openTab(i, focusEditor) {
  if (i !== work.active) {
    work.files[work.active].state = view.state;
    work.active = i;
    showOpen();
    save();
  }
  if (focusEditor) view.focus();
}

// Shows the open file's bytes in encoding enc: the same bytes, other characters.
$('encoding').addEventListener('change', (e) => {
  const f = work.files[work.active];
  f.state = view.state;
  const enc = e.target.value;
  const bytes = fileBytes(f.state);
  if (enc === 'utf-8' && !isUtf8(bytes)) return showFileKind();
  f.state = editorState(bytes, enc, breakLines(f.state));
  showOpen();
  hooks.renamed();
  say(`${f.name} is shown as ${ENCODINGS[enc]}; its bytes are unchanged.`);
  save();
});

// ---- Saving.

let saveTimer = 0;
// Saves the work now; saveSoon saves it a moment after the last of a run of edits. Where the
// browser keeps nothing, a note beside the messages says so until a save succeeds.
export async function save() {
  clearTimeout(saveTimer);
  saveTimer = 0;
  const files = currentFiles().map(({ name, bytes, enc, breaks }) => ({ name, bytes, enc, breaks }));
  const kept = await saveWork(files, work.active, work.example);
  $('keep').textContent = kept ? '' : 'The browser does not keep the work (storage is full or off).';
}
export function saveSoon() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    hooks.renamed();
    save();
  }, 400);
}
addEventListener('pagehide', () => saveTimer && save());
document.addEventListener('visibilitychange', () => document.visibilityState === 'hidden' && saveTimer && save());

// ---- Tabs.

// Builds the tab list from the work, and enables the tab buttons that apply.
export function renderTabs() {
  const { files, active } = work;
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
    if (f.errors) {
      const n = document.createElement('span');
      n.className = 'tab-errors';
      n.textContent = f.errors;
      n.title = `${f.errors} error${f.errors === 1 ? '' : 's'}`;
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
  const { files, active } = work;
  const j = active + d;
  if (j < 0 || j >= files.length) return;
  files[active].state = view.state;
  [files[active], files[j]] = [files[j], files[active]];
  work.active = j;
  say('');
  hooks.renamed();
  renderTabs();
  focusTab();
  save();
}

// BASE.EXT, or BASE2.EXT and so on, whichever no file has yet (EXT ".asm" when not given).
function uniqueName(base, ext = '.asm') {
  const taken = work.files.map((f) => f.name);
  for (let k = 1; ; ++k) {
    const n = k === 1 ? `${base}${ext}` : `${base}${k}${ext}`;
    if (!taken.includes(n) && !outputProblem([...taken, n])) return n;
  }
}

// Adds an empty file after the others, opens it and lets the user name it.
function addTab() {
  work.files[work.active].state = view.state;
  work.files.push(newFile(uniqueName('new'), new Uint8Array(0), 'utf-8'));
  work.active = work.files.length - 1;
  say('');
  showOpen();
  save();
  renameTab();
}

// Removes the open file (asking first when it holds text); the last file stays.
function removeTab() {
  const { files } = work;
  if (files.length === 1) return;
  const f = files[work.active];
  f.state = view.state;
  if (f.state.doc.length > 0 && !confirm(`Remove ${f.name} and its text?`)) return;
  files.splice(work.active, 1);
  work.active = Math.min(work.active, files.length - 1);
  say(`${f.name} is removed.`);
  showOpen();
  hooks.renamed();
  focusTab();
  save();
}

// Why the open file cannot be named name, or "".
function renameProblem(name) {
  const names = work.files.map((f, i) => (i === work.active ? name : f.name));
  return nameProblem(name, names.filter((_, i) => i !== work.active)) || outputProblem(names);
}

// Renames the open file in place: Enter or leaving the field keeps the name, Escape drops it. A
// name that cannot be stays in the field to be corrected, with the reason in the status line.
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
  // Ends the renaming with the typed name (keep) or the old one; false when the typed name is
  // refused and the field stays.
  const finish = (keep, leaving) => {
    if (done) return true;
    const f = work.files[work.active];
    if (keep) {
      const name = fileName(input.value);
      const problem = name === f.name ? '' : renameProblem(name);
      if (problem && !leaving) {
        say(problem);
        input.setAttribute('aria-invalid', 'true');
        return false;
      }
      if (problem) say(`Not renamed: ${problem}`);
      else if (name !== f.name) {
        say(`${f.name} is now ${name}.`);
        f.name = name;
        hooks.renamed();
        save();
      } else say('');
    } else say('');
    done = true;
    renderTabs();
    showOpenCursor();
    if (!leaving) focusTab();
    return true;
  };
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key !== 'Enter' && e.key !== 'Escape') return;
    e.preventDefault();
    finish(e.key === 'Enter', false);
  });
  input.addEventListener('click', (e) => e.stopPropagation());
  input.addEventListener('blur', () => finish(true, true));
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
  download(f.name, f.bytes);
});

// ---- Files from the computer.

// Asks what to do with an opened file whose name a file of the work has: resolves to
// "replace", "both" or "cancel".
function askTaken(name) {
  const d = $('taken');
  $('taken-name').textContent = name;
  d.returnValue = 'cancel';
  d.showModal();
  return new Promise((resolve) => d.addEventListener('close', () => resolve(d.returnValue || 'cancel'), { once: true }));
}
for (const b of document.querySelectorAll('#taken button')) b.addEventListener('click', () => $('taken').close(b.value));

$('open').addEventListener('click', () => $('openfile').click());
$('openfile').addEventListener('change', async (e) => {
  const { files } = work;
  const picked = [...e.target.files];
  e.target.value = '';
  files[work.active].state = view.state;
  const notes = [];
  for (const file of picked) {
    let name = fileName(file.name);
    const bytes = new Uint8Array(await file.arrayBuffer());
    let at = files.findIndex((f) => f.name === name);
    if (at >= 0) {
      const answer = await askTaken(name);
      if (answer === 'cancel') continue;
      if (answer === 'replace') {
        files[at] = { ...newFile(name, bytes), id: files[at].id };
        work.active = at;
        continue;
      }
      const dot = name.indexOf('.');
      name = uniqueName(name.slice(0, dot), name.slice(dot));
      at = -1;
    }
    const problem = nameProblem(name, []) || outputProblem([...files.map((f) => f.name), name]);
    if (problem) {
      notes.push(`${file.name}: ${problem}`);
      continue;
    }
    files.push(newFile(name, bytes));
    work.active = files.length - 1;
  }
  say(notes.join(' '));
  showOpen();
  hooks.renamed();
  save();
});
