// The results of Assemble: korlin's console, the listing and the S-records with dravel's console,
// the downloads, and every error as a link to its file and line and a mark in the editor.
import { EditorView } from '@codemirror/view';

import { setErrors, view } from './editor.js';
import { locate, readerLines } from './lines.js';
import { say } from './status.js';
import { currentFiles, openTab, renderTabs, save, work } from './tabs.js';

const $ = (id) => document.getElementById(id);

let tools = null;
let urls = [];
let runs = 0;

// Sets the loaded programs (see loadTools): Assemble does nothing before.
export function setTools(t) {
  tools = t;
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
export function clearResults() {
  for (const u of urls) URL.revokeObjectURL(u);
  urls = [];
  work.errorCounts = [];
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
    a.dataset.where = `${work.files[at.file].name}:${at.line}`;
    a.title = `Go to ${work.files[at.file].name}, line ${at.line}`;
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
export function assemble() {
  if (!tools) return;
  const t0 = performance.now();
  const sources = currentFiles();
  let out;
  try {
    out = tools.assemble(sources);
  } catch (e) {
    say(`The assembler stopped: ${e}. Reload the page to start it again.`);
    return;
  }
  clearResults();

  // korlin's line numbers run on over the files: map them back to file, line and column.
  const starts = sources.map((f) => readerLines(f.text));
  const counts = starts.map((s) => s.length);
  const where = (n) => locate(n, counts, (i) => starts[i]);

  const byFile = sources.map(() => new Map());
  for (const line of out.korlin.console.split('\n')) {
    const m = ERROR.exec(line);
    const at = m && where(Number(m[1]));
    if (!at) continue;
    const marks = byFile[at.file];
    if (!marks.has(at.line)) marks.set(at.line, []);
    marks.get(at.line).push(line);
  }
  work.errorCounts = byFile.map((m) => [...m.values()].reduce((n, l) => n + l.length, 0));
  work.files.forEach((f, i) => {
    const marks = [...byFile[i]].map(([line, messages]) => ({ line, messages }));
    const tr = { effects: setErrors.of(marks) };
    if (i === work.active) view.dispatch(tr);
    else f.state = f.state.update(tr).state;
  });

  $('cmd-korlin').textContent = `$ korlin ${sources.map((f) => f.name).join(' ')}`;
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

  const errors = work.errorCounts.reduce((a, b) => a + b, 0);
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
