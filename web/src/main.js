// The page: source files in tabs, Assemble, and korlin's console, listing and S-records with
// dravel's image, every error a link to its file and line.
import { EditorState, StateEffect, StateField, RangeSet } from '@codemirror/state';
import {
  Decoration,
  EditorView,
  GutterMarker,
  drawSelection,
  gutter,
  highlightActiveLine,
  highlightActiveLineGutter,
  highlightSpecialChars,
  keymap,
  lineNumbers,
} from '@codemirror/view';
import {
  defaultKeymap,
  history,
  historyKeymap,
  insertNewline,
  insertTab,
  simplifySelection,
  temporarilySetTabFocusMode,
} from '@codemirror/commands';
import { indentUnit } from '@codemirror/language';
import { highlightSelectionMatches, search, searchKeymap } from '@codemirror/search';

import { korlinLanguage } from './language.js';
import { locate, readerLines } from './lines.js';
import { loadTools } from './tools.js';
import { fileName, forgetWork, loadWork, nameProblem, saveWork } from './workspace.js';

const $ = (id) => document.getElementById(id);

// ---- Error marks in the editor: a gutter sign and a tinted line for each line with an error.

const setErrors = StateEffect.define(); // [{ line, messages }] of one file

class ErrorSign extends GutterMarker {
  constructor(messages) {
    super();
    this.messages = messages;
  }
  eq(other) {
    return other.messages.join('\n') === this.messages.join('\n');
  }
  toDOM() {
    const e = document.createElement('span');
    e.className = 'err-sign';
    e.textContent = '\u25CF';
    e.title = this.messages.join('\n');
    return e;
  }
}
const errorLine = Decoration.line({ class: 'cm-errorLine' });

// The marks move with the text while it is edited, and are replaced by each assembly.
const errorField = StateField.define({
  create: () => ({ signs: RangeSet.empty, lines: Decoration.none }),
  update(value, tr) {
    let { signs, lines } = value;
    signs = signs.map(tr.changes);
    lines = lines.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(setErrors)) continue;
      const doc = tr.state.doc;
      const marks = e.value.filter((m) => m.line <= doc.lines);
      signs = RangeSet.of(marks.map((m) => new ErrorSign(m.messages).range(doc.line(m.line).from)), true);
      lines = Decoration.set(marks.map((m) => errorLine.range(doc.line(m.line).from)), true);
    }
    return { signs, lines };
  },
  provide: (f) => EditorView.decorations.from(f, (v) => v.lines),
});
const errorGutter = gutter({
  class: 'cm-errorGutter',
  markers: (view) => view.state.field(errorField).signs,
});

// ---- The files: one editor state each, in command-line order.

let files = []; // [{ name, state }]
let active = 0;
let example = ''; // the example the work started from, which Reset brings back
let examples = []; // [{ label, files: [{ name, text }] }]
let tools = null;
let view = null;

// A new editor state holding text, with the page's editing setup.
function editorState(text) {
  return EditorState.create({
    doc: text,
    extensions: [
      lineNumbers(),
      errorGutter,
      highlightActiveLineGutter(),
      highlightSpecialChars(),
      history(),
      drawSelection(),
      highlightActiveLine(),
      highlightSelectionMatches(),
      search({ top: true }),
      indentUnit.of('\t'),
      EditorState.tabSize.of(8),
      errorField,
      korlinLanguage,
      keymap.of([
        { key: 'Mod-Enter', run: () => (assemble(), true) },
        // Enter starts the new line in column 1, where a label goes; Tab puts a tab between
        // fields; Escape and then Tab leaves the editor.
        { key: 'Enter', run: insertNewline },
        { key: 'Tab', run: insertTab },
        { key: 'Escape', run: (v) => simplifySelection(v) || temporarilySetTabFocusMode(v) },
        ...defaultKeymap,
        ...historyKeymap,
        ...searchKeymap,
      ]),
      EditorView.contentAttributes.of({ 'aria-label': 'Source text' }),
      EditorView.updateListener.of((u) => {
        if (u.docChanged) saveSoon();
        if (u.docChanged || u.selectionSet) showCursor();
      }),
    ],
  });
}

// The files as the editors hold them now: [{ name, text }] in tab order.
function currentFiles() {
  if (view) files[active].state = view.state;
  return files.map((f) => ({ name: f.name, text: f.state.doc.toString() }));
}

// Replaces all files by list ([{ name, text }]), opens tab open, and notes the example they came
// from; the results of the last assembly go.
function setWork(list, open, from) {
  files = list.map((f) => ({ name: f.name, state: editorState(f.text) }));
  active = Math.min(open, files.length - 1);
  example = from;
  view.setState(files[active].state);
  clearResults();
  renderTabs();
  showCursor();
  save();
}

// Shows file i in the editor, keeping the state of the one shown before.
function openTab(i, focusEditor) {
  if (i === active) {
    if (focusEditor) view.focus();
    return;
  }
  files[active].state = view.state;
  active = i;
  view.setState(files[active].state);
  renderTabs();
  showCursor();
  save();
  if (focusEditor) view.focus();
}

// ---- Saving.

let saveTimer = 0;
// Saves the work now; saveSoon saves it a moment after the last of a run of edits.
function save() {
  clearTimeout(saveTimer);
  saveTimer = 0;
  if (!saveWork(currentFiles(), active, example)) say('The browser does not keep the work (storage is full or off).');
}
function saveSoon() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(save, 400);
}
addEventListener('pagehide', () => saveTimer && save());
document.addEventListener('visibilitychange', () => document.visibilityState === 'hidden' && saveTimer && save());

// ---- Tabs.

let errorCounts = []; // errors of each file in the last assembly

// Builds the tab list from files, active and errorCounts, and enables the tab buttons that apply.
function renderTabs() {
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
  $(`tab-${active}`)?.focus();
}

// Tab list keys: arrows move between tabs, Alt+Shift+arrows move the file, F2 renames, Delete
// removes, Enter opens the editor.
$('tabs').addEventListener('keydown', (e) => {
  if (e.target.tagName === 'INPUT') return;
  const last = files.length - 1;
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
  const j = active + d;
  if (j < 0 || j >= files.length) return;
  files[active].state = view.state;
  [files[active], files[j]] = [files[j], files[active]];
  [errorCounts[active], errorCounts[j]] = [errorCounts[j], errorCounts[active]];
  active = j;
  renderTabs();
  focusTab();
  save();
}

// BASE.asm, or BASE2.asm and so on, whichever no file has yet.
function uniqueName(base) {
  const taken = files.map((f) => f.name);
  for (let k = 1; ; ++k) {
    const n = k === 1 ? `${base}.asm` : `${base}${k}.asm`;
    if (!taken.includes(n)) return n;
  }
}

// Adds an empty file after the others, opens it and lets the user name it.
function addTab() {
  files[active].state = view.state;
  files.push({ name: uniqueName('new'), state: editorState('') });
  errorCounts.push(0);
  active = files.length - 1;
  view.setState(files[active].state);
  renderTabs();
  save();
  renameTab();
}

// Removes the open file (asking first when it holds text); the last file stays.
function removeTab() {
  if (files.length === 1) return;
  const f = files[active];
  if (f.state.doc.length > 0 && !confirm(`Remove ${f.name} and its text?`)) return;
  files.splice(active, 1);
  errorCounts.splice(active, 1);
  active = Math.min(active, files.length - 1);
  view.setState(files[active].state);
  renderTabs();
  showCursor();
  focusTab();
  save();
}

// Renames the open file in place: Enter or leaving the field keeps the name, Escape drops it.
function renameTab() {
  const tab = $(`tab-${active}`);
  if (!tab || tab.querySelector('input')) return;
  const input = document.createElement('input');
  input.className = 'tab-input';
  input.value = files[active].name;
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
      const problem = nameProblem(name, files.filter((_, i) => i !== active).map((f) => f.name));
      if (problem) say(problem);
      else if (name !== files[active].name) {
        files[active].name = name;
        save();
        showCursor();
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

$('tab-add').addEventListener('click', addTab);
$('tab-rename').addEventListener('click', renameTab);
$('tab-remove').addEventListener('click', removeTab);
$('tab-left').addEventListener('click', () => moveTab(-1));
$('tab-right').addEventListener('click', () => moveTab(1));
$('tab-save').addEventListener('click', () => {
  const f = currentFiles()[active];
  download(f.name, new TextEncoder().encode(f.text));
});

// ---- Status line: the open file and cursor, and messages of the page.

// The open file's name and the cursor's line and column, in the status line.
function showCursor() {
  const s = view.state;
  const head = s.selection.main.head;
  const line = s.doc.lineAt(head);
  $('where').textContent = `${files[active].name}  Ln ${line.number}, Col ${head - line.from + 1}`;
}

// A message of the page, in the status line (read out by screen readers).
function say(text) {
  $('message').textContent = text;
}

// ---- Examples, Reset and opening files.

// Fetches the examples' index and files from the page's folder into examples, and fills the menu.
async function loadExamples() {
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
  const from = findExample(example);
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
  const ex = findExample(example);
  if (!confirm(`Bring back the example ${ex.label} as shipped? The files here are lost.`)) return;
  forgetWork();
  setWork(ex.files, 0, ex.label);
  say(`The example ${ex.label} is back.`);
});

$('open').addEventListener('click', () => $('openfile').click());
$('openfile').addEventListener('change', async (e) => {
  const picked = [...e.target.files];
  e.target.value = '';
  files[active].state = view.state;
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
      errorCounts.push(0);
    } else {
      say(`${file.name}: ${nameProblem(name, [])}`);
      continue;
    }
    active = at >= 0 ? at : files.length - 1;
  }
  view.setState(files[active].state);
  renderTabs();
  showCursor();
  save();
});

// ---- Assembling.

let urls = [];
let runs = 0;

// Offers bytes as a download named name.
function download(name, bytes) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 0);
}

// Points the download link id at out ({ name, bytes }), or hides it when out is null.
function setDownload(id, out) {
  const a = $(id);
  if (!out) {
    a.hidden = true;
    a.removeAttribute('href');
    return;
  }
  const url = URL.createObjectURL(new Blob([out.bytes], { type: 'application/octet-stream' }));
  urls.push(url);
  a.href = url;
  a.download = out.name;
  a.textContent = out.name;
  a.hidden = false;
}

// Empties the panes, the downloads and the error counts of the last assembly.
function clearResults() {
  for (const u of urls) URL.revokeObjectURL(u);
  urls = [];
  errorCounts = [];
  for (const id of ['console', 'dravel-console', 'listing', 'srec']) $(id).replaceChildren();
  for (const id of ['cmd-korlin', 'cmd-dravel']) $(id).textContent = '';
  for (const id of ['dl-lst', 'dl-s19', 'dl-bin']) setDownload(id, null);
  $('results').dataset.state = 'empty';
}

const ERROR = /^Line (\d+):error (.*)$/;

// Fills pre with text, every "Line N:error ..." line a link to where it belongs; the pane's text
// stays exactly the text given (line ends included).
function fillText(pre, text, where) {
  pre.replaceChildren();
  let plain = '';
  for (const line of text.split(/(?<=\n)/)) {
    const m = ERROR.exec(line.replace(/\r?\n$/, ''));
    const at = m && where(Number(m[1]));
    if (!at) {
      plain += line;
      continue;
    }
    if (plain) pre.append(plain);
    plain = '';
    const a = document.createElement('a');
    a.href = '#';
    a.className = 'errlink';
    const body = line.replace(/\r?\n$/, '');
    a.textContent = body;
    a.dataset.where = `${files[at.file].name}:${at.line}`;
    a.title = `Go to ${files[at.file].name}, line ${at.line}`;
    a.addEventListener('click', (e) => {
      e.preventDefault();
      goTo(at);
    });
    pre.append(a, line.slice(body.length));
  }
  if (plain) pre.append(plain);
}

// Opens file at.file with the cursor at line at.line, column at.col, and gives it the focus.
function goTo(at) {
  openTab(at.file, false);
  const doc = view.state.doc;
  const line = doc.line(Math.min(at.line, doc.lines));
  const pos = Math.min(line.from + at.col - 1, line.to);
  view.dispatch({ selection: { anchor: pos }, effects: EditorView.scrollIntoView(pos, { y: 'center' }) });
  view.focus();
}

// Runs korlin on all files in tab order and dravel on its object file, and shows the results:
// panes, downloads, error links, marks and counts. The timings go into #results' data.
function assemble() {
  if (!tools) return;
  const t0 = performance.now();
  const work = currentFiles();
  let out;
  try {
    out = tools.assemble(work);
  } catch (e) {
    say(`The assembler stopped: ${e}. Reload the page to start it again.`);
    return;
  }
  clearResults();

  // korlin's line numbers run on over the files: map them back to file, line and column.
  const starts = work.map((f) => readerLines(f.text));
  const counts = starts.map((s) => s.length);
  const where = (n) => locate(n, counts, (i) => starts[i]);

  const byFile = work.map(() => new Map());
  for (const line of out.korlin.console.split('\n')) {
    const m = ERROR.exec(line);
    const at = m && where(Number(m[1]));
    if (!at) continue;
    const marks = byFile[at.file];
    if (!marks.has(at.line)) marks.set(at.line, []);
    marks.get(at.line).push(line);
  }
  errorCounts = byFile.map((m) => [...m.values()].reduce((n, l) => n + l.length, 0));
  files.forEach((f, i) => {
    const marks = [...byFile[i]].map(([line, messages]) => ({ line, messages }));
    const tr = { effects: setErrors.of(marks) };
    if (i === active) view.dispatch(tr);
    else f.state = f.state.update(tr).state;
  });

  $('cmd-korlin').textContent = `$ korlin ${work.map((f) => f.name).join(' ')}`;
  fillText($('console'), out.korlin.console, where);
  const decode = (b) => new TextDecoder().decode(b);
  if (out.listing) fillText($('listing'), decode(out.listing.bytes), where);
  if (out.object) $('srec').textContent = decode(out.object.bytes);
  if (out.dravel) {
    $('cmd-dravel').textContent = `$ dravel ${out.object.name}`;
    $('dravel-console').textContent = out.dravel.console;
  }
  setDownload('dl-lst', out.listing);
  setDownload('dl-s19', out.object);
  setDownload('dl-bin', out.image);
  renderTabs();

  const errors = errorCounts.reduce((a, b) => a + b, 0);
  const total = performance.now() - t0;
  const st = $('results');
  st.dataset.state = 'done';
  st.dataset.run = String(++runs);
  st.dataset.korlinMs = out.korlin.ms.toFixed(2);
  st.dataset.dravelMs = out.dravel ? out.dravel.ms.toFixed(2) : '';
  st.dataset.totalMs = total.toFixed(2);
  say(
    `${errors === 0 ? 'No errors' : `${errors} error${errors === 1 ? '' : 's'}`}; korlin ` +
      `${out.korlin.ms.toFixed(0)} ms${out.dravel ? `, dravel ${out.dravel.ms.toFixed(0)} ms` : ''} ` +
      `(exit status ${out.korlin.status}).`,
  );
  save();
}

$('assemble').addEventListener('click', assemble);
document.addEventListener('keydown', (e) => {
  if ((e.ctrlKey || e.metaKey) && e.key === 'Enter' && !e.defaultPrevented) {
    e.preventDefault();
    assemble();
  }
});

// ---- Start: the saved work, or the first example; then the programs.

// Opens the saved work or the first example, then loads the programs.
async function start() {
  view = new EditorView({ parent: $('editor') });
  const saved = loadWork();
  try {
    await loadExamples();
  } catch {
    say('The examples could not be loaded.');
  }
  if (saved) setWork(saved.files, saved.active, saved.example);
  else if (examples.length) setWork(examples[0].files, 0, examples[0].label);
  else setWork([{ name: 'prog.asm', text: '' }], 0, '');
  try {
    tools = await loadTools();
    $('assemble').disabled = false;
    $('assemble').querySelector('.label').textContent = 'Assemble';
    document.body.dataset.ready = 'true';
  } catch (e) {
    say(`The assembler could not be loaded: ${e}`);
  }
}

start();
