// The results of Assemble: korlin's console, the listing and the S-records with dravel's console,
// the downloads, and every error as a link to its file and line and a mark in the editor. The
// listing and the S-records are read-only editor views, which draw only the lines in sight.
import { EditorState, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, keymap } from '@codemirror/view';
import { search, searchKeymap } from '@codemirror/search';

import { decode } from './bytes.js';
import { errorLines, errorTotal } from './formats.js';
import { markAt, setErrors, view } from './editor.js';
import { linePlaces, readerLines } from './lines.js';
import { say } from './status.js';
import { currentFiles, fileIndex, fileState, openTab, renderTabs, updateFile, work } from './tabs.js';
import { outputProblem } from './workspace.js';

const $ = (id) => document.getElementById(id);

let tools = null;
let urls = [];
let runs = 0;
// The error links of the last assembly: [{ id, name, key }], the file's id and name then and the
// mark in that file (korlin's line number); a link element holds its index as data-link.
let links = [];

// Sets the loaded programs (see loadTools): Assemble does nothing before.
export function setTools(t) {
  tools = t;
}

// What the page does after each assembly: assembled(run), run as assemble gives it. Set by
// configureResults.
let hooks = { assembled() {} };
export function configureResults(h) {
  hooks = h;
}

// ---- The listing and S-record panes.

const setLinkMarks = StateEffect.define(); // the decorations of a pane's links
const linkMarks = StateField.define({
  create: () => Decoration.none,
  update: (v, tr) => tr.effects.reduce((d, e) => (e.is(setLinkMarks) ? e.value : d), v),
  provide: (f) => EditorView.decorations.from(f),
});

// A read-only view in element id, named label; its lines end in CR LF, as the files' do.
function paneView(id, label) {
  const v = new EditorView({ parent: $(id) });
  v.paneExtensions = [
    EditorState.lineSeparator.of('\r\n'),
    EditorState.readOnly.of(true),
    EditorView.editable.of(false),
    EditorView.contentAttributes.of({ 'aria-label': label, tabindex: '0' }),
    linkMarks,
    search({ top: true }),
    keymap.of(searchKeymap),
  ];
  return v;
}
let listingView = null;
let srecView = null;

// Creates the panes' views.
export function createPanes() {
  listingView = paneView('listing', 'Listing');
  srecView = paneView('srec', 'S-records');
}

// Shows text in pane v.
function fill(v, text) {
  v.setState(EditorState.create({ doc: text, extensions: v.paneExtensions }));
}

// The download links shown whose files are still to be made ([{ a, bytes }]): a megabyte's copy
// is made once the results are drawn (see drawn).
let unmade = [];

// Points the download link id at out ({ name, bytes }), or hides it when out is null.
function setDownload(id, out) {
  const a = $(id);
  unmade = unmade.filter((u) => u.a !== a);
  if (!out) {
    a.hidden = true;
    a.removeAttribute('href');
    return;
  }
  unmade.push({ a, bytes: out.bytes });
  a.download = out.name;
  a.textContent = out.name;
  a.hidden = false;
}

// Makes the files of the download links shown.
function makeDownloads() {
  for (const { a, bytes } of unmade) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    urls.push(url);
    a.href = url;
  }
  unmade = [];
}

// Empties the panes, the downloads and the error counts of the last assembly.
export function clearResults() {
  for (const u of urls) URL.revokeObjectURL(u);
  urls = [];
  links = [];
  listingLinks = [];
  for (const f of work.files) f.errors = 0;
  for (const id of ['console', 'dravel-console']) $(id).replaceChildren();
  for (const v of [listingView, srecView]) if (v) fill(v, '');
  for (const id of ['cmd-korlin', 'cmd-dravel']) $(id).textContent = '';
  for (const id of ['dl-lst', 'dl-s19', 'dl-bin']) setDownload(id, null);
  $('results').dataset.state = 'empty';
}

// ---- Error links.

// Where link k leads now, as its label shows it: "NAME:LINE", or why it leads nowhere.
function linkWhere(k) {
  const l = links[k];
  const i = fileIndex(l.id);
  if (i < 0) return `${l.name} (removed)`;
  const f = work.files[i];
  const at = markAt(fileState(i), l.key);
  return at ? `${f.name}:${at.line}` : `${f.name} (line deleted)`;
}

// The attributes of link k's element.
function linkAttrs(k) {
  const where = linkWhere(k);
  return { href: '#', class: 'errlink', 'data-link': String(k), 'data-where': where, title: `Go to ${where}` };
}

// Where the listing's links stand: [{ from, to, k }], k the link's index.
let listingLinks = [];

// The decorations of the listing's links.
function listingMarks() {
  return Decoration.set(
    listingLinks.map(({ from, to, k }) => {
      const { class: cls, ...attributes } = linkAttrs(k);
      return Decoration.mark({ tagName: 'a', class: cls, attributes }).range(from, to);
    }),
  );
}

// Finds the error lines of the listing's text (bytes, shown as text) that link(N) gives a link
// for, and marks them.
function scanLinks(bytes, text, link) {
  const errs = errorLines(bytes);
  // A position of the view counts a CR LF as one.
  let at = 0;
  for (let index = 0, pos = 0; at < text.length && errs.size; ++index) {
    let end = text.indexOf('\n', at);
    if (end < 0) end = text.length;
    const body = end > at && text[end - 1] === '\r' ? end - 1 : end;
    const n = errs.get(index);
    const k = n === undefined ? -1 : link(n);
    if (k >= 0) listingLinks.push({ from: pos, to: pos + body - at, k });
    errs.delete(index);
    pos += body - at + 1;
    at = end + 1;
  }
  listingView.dispatch({ effects: setLinkMarks.of(listingMarks()) });
}

// Brings every link's label up to date with its file's name and its mark's line.
export function refreshLinks() {
  if (!links.length) return;
  for (const a of document.querySelectorAll('#console a.errlink')) {
    const where = linkWhere(Number(a.dataset.link));
    a.dataset.where = where;
    a.title = `Go to ${where}`;
  }
  listingView.dispatch({ effects: setLinkMarks.of(listingMarks()) });
}

// Fills pre with console text, every "Line N:error ..." line that linkOf(N) gives a link for a
// link; the pane's text stays exactly the text given.
function fillConsole(pre, text, linkOf) {
  pre.replaceChildren();
  let plain = '';
  const errs = errorLines(text);
  let index = 0;
  for (const line of text.split(/(?<=\n)/)) {
    const n = errs.get(index++);
    const k = n === undefined ? -1 : linkOf(n);
    if (k < 0) {
      plain += line;
      continue;
    }
    if (plain) pre.append(plain);
    plain = '';
    const a = document.createElement('a');
    for (const [n, v] of Object.entries(linkAttrs(k))) a.setAttribute(n, v);
    const body = line.replace(/\r?\n$/, '');
    a.textContent = body;
    pre.append(a, line.slice(body.length));
  }
  if (plain) pre.append(plain);
}

// Follows link k: opens its file with the cursor where its error now stands, or says why not.
function follow(k) {
  const l = links[k];
  const i = fileIndex(l.id);
  if (i < 0) {
    say(`${l.name} is no longer among the files: this error's file was removed.`);
    return;
  }
  openTab(i, false);
  const at = markAt(view.state, l.key);
  if (!at) say(`The line of this error in ${work.files[i].name} was deleted after the assembly.`);
  else view.dispatch({ selection: { anchor: at.pos }, effects: EditorView.scrollIntoView(at.pos, { y: 'center' }) });
  view.focus();
}

$('results').addEventListener('click', (e) => {
  const a = e.target.closest('a.errlink');
  if (!a) return;
  e.preventDefault();
  follow(Number(a.dataset.link));
});

// ---- Assembling.

// The last line of a console text.
const lastLine = (text) => text.trimEnd().split('\n').pop();

// What the status line says of a run: korlin's errors or why it stopped, and dravel's outcome.
function runMessage(out) {
  const k = out.korlin;
  const n = errorTotal(k.console);
  const times = `korlin ${k.ms.toFixed(0)} ms${out.dravel ? `, dravel ${out.dravel.ms.toFixed(0)} ms` : ''}`;
  if (n === null) return `korlin stopped: ${lastLine(k.console)} (exit status ${k.status}); nothing was made.`;
  let text = n === 0 && k.status === 0 ? 'No errors' : `${n} error${n === 1 ? '' : 's'}`;
  if (out.dravel && out.dravel.status !== 0)
    text += `; dravel stopped: ${lastLine(out.dravel.console)} (exit status ${out.dravel.status})`;
  else if (!out.image) text += '; dravel made no image';
  return `${text}; ${times} (exit status ${k.status}${out.dravel ? `, ${out.dravel.status}` : ''}).`;
}

// Runs korlin on all files in tab order and dravel on its object file, and shows the results:
// panes, downloads, error links, marks and counts. t0 is when the user asked (an event's time);
// the timings go into #results' data, the last of them once the results are drawn. Returns the
// run, { out, sources, where, places, listing } (out as tools.assemble gives it, sources the files
// assembled as currentFiles gives them, where(n) korlin's line n as { file, line, col } or null,
// places() all of them as linePlaces gives them, listing the listing's text as shown), or null
// when no run was made.
export function assemble(t0 = performance.now()) {
  if (!tools) return null;
  const sources = currentFiles();
  const problem = outputProblem(sources.map((f) => f.name));
  if (problem) {
    clearResults();
    renderTabs();
    say(`Not assembled: ${problem}`);
    drawn(t0);
    return null;
  }
  let out;
  try {
    out = tools.assemble(sources);
  } catch (e) {
    say(`The assembler stopped: ${e}. Reload the page to start it again.`);
    return null;
  }
  clearResults();

  // korlin's line numbers run on over the files: map them back to file, line and column (the
  // files' lines are worked out at the first error, or when the debugger asks, as a run without
  // errors needs none).
  let placed = null;
  const places = () => (placed ??= linePlaces(sources.map((f) => readerLines(f.bytes, f.enc !== 'utf-8'))));
  const where = (n) => places().where(n);

  // One mark for each of korlin's lines that has errors, keyed by its number.
  const byFile = sources.map(() => new Map());
  const linkOf = new Map();
  const errs = errorLines(out.korlin.console);
  out.korlin.console.split('\n').forEach((line, index) => {
    const n = errs.get(index);
    const at = n !== undefined && where(n);
    if (!at) return;
    const marks = byFile[at.file];
    if (!marks.has(n)) {
      marks.set(n, { key: n, line: at.line, col: at.col, messages: [] });
      linkOf.set(n, links.length);
      links.push({ id: sources[at.file].id, name: sources[at.file].name, key: n });
    }
    marks.get(n).messages.push(line);
  });
  work.files.forEach((f, i) => {
    const marks = [...byFile[i].values()];
    f.errors = marks.reduce((c, m) => c + m.messages.length, 0);
    updateFile(i, { effects: setErrors.of(marks) });
  });
  const link = (n) => linkOf.get(n) ?? -1;

  // The outputs are shown in the encoding of the first source that is not UTF-8, whose bytes
  // the listing repeats.
  const enc = sources.find((f) => f.enc !== 'utf-8')?.enc || 'utf-8';
  const listing = out.listing ? decode(out.listing.bytes, enc) : null;
  // The debugger takes the run while the files' editor still has its layout: the panes are
  // filled after (an editor's update reads the layout the page has then).
  const run = { out, sources, where, places, listing };
  hooks.assembled(run);
  $('cmd-korlin').textContent = `$ korlin ${sources.map((f) => f.name).join(' ')}`;
  fillConsole($('console'), out.korlin.console, link);
  if (listing !== null) {
    fill(listingView, listing);
    if (links.length) scanLinks(out.listing.bytes, listing, link);
  }
  if (out.object) fill(srecView, decode(out.object.bytes, enc));
  if (out.dravel) {
    $('cmd-dravel').textContent = `$ dravel ${out.object.name}`;
    $('dravel-console').textContent = out.dravel.console;
  }
  setDownload('dl-lst', out.listing);
  setDownload('dl-s19', out.object);
  setDownload('dl-bin', out.image);
  renderTabs();

  const st = $('results');
  st.dataset.state = 'done';
  st.dataset.korlinMs = out.korlin.ms.toFixed(2);
  st.dataset.dravelMs = out.dravel ? out.dravel.ms.toFixed(2) : '';
  st.dataset.totalMs = (performance.now() - t0).toFixed(2);
  say(runMessage(out));
  drawn(t0);
  return run;
}

// Notes in #results' data, once the next frame has been drawn, that another run is shown, when
// it was asked for (t0) and how long it took from then; then makes the downloads' files.
function drawn(t0) {
  const st = $('results');
  requestAnimationFrame(() =>
    setTimeout(() => {
      st.dataset.t0 = t0.toFixed(2);
      st.dataset.drawnMs = (performance.now() - t0).toFixed(2);
      makeDownloads();
      st.dataset.run = String(++runs);
    }),
  );
}
