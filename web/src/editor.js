// The editor: CodeMirror's setup for korlin's sources, one state per file holding the file's
// text, the bytes it stands for (its encoding and line ends) and the error marks of the last
// assembly (a gutter sign and a tinted line for each line with an error).
import { EditorState, MapMode, RangeSet, RangeSetBuilder, RangeValue, StateEffect, StateField } from '@codemirror/state';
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

import { ENCODINGS, decode, encode, lineEnds, unencodable, withLineEnds } from './bytes.js';
import { korlinLanguage } from './language.js';

// What the page does on the editor's own events: changed() after an edit, moved() after an edit
// or a move of the cursor, refused(why) when typing is refused, breakpoint(line) when the
// breakpoint gutter of a line is clicked. Set once by configureEditor.
let hooks = { changed() {}, moved() {}, refused() {}, breakpoint() {} };

// Sets the page's handlers of editor events (see hooks).
export function configureEditor(h) {
  hooks = h;
}

// ---- Error marks: where each error of the last assembly points, kept as a range over its line
// that moves with the text while it is edited (a line typed above it or an Enter at its start
// leaves it on its own text; a deleted line takes its mark with it), and from these a gutter sign
// and a tinted line for every line that has one.

// Replaces a file's marks: [{ key, line, col, messages }], key naming the mark for its links.
export const setErrors = StateEffect.define();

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

// A mark of a line, key naming it: over the line's text (a point on an empty line), neither end
// taking text typed there, gone with the line when it is deleted.
class LineMark extends RangeValue {
  constructor(key, point) {
    super();
    this.key = key;
    this.point = point;
    this.startSide = 1;
    this.endSide = point ? 1 : -1;
    this.mapMode = MapMode.TrackDel;
  }
}

// The range of a LineMark made by make(point) over line n of doc.
function overLine(doc, n, make) {
  const l = doc.line(n);
  return make(l.from === l.to).range(l.from, l.to);
}

// An error's mark: its column and messages besides.
class Target extends LineMark {
  constructor(key, col, messages, point) {
    super(key, point);
    this.col = col;
    this.messages = messages;
  }
}

// The gutter signs and line tints of targets in doc.
function drawMarks(targets, doc) {
  const byLine = new Map();
  for (const it = targets.iter(); it.value; it.next()) {
    const from = doc.lineAt(it.from).from;
    if (!byLine.has(from)) byLine.set(from, []);
    byLine.get(from).push(...it.value.messages);
  }
  const at = [...byLine.keys()].sort((x, y) => x - y);
  return {
    targets,
    signs: RangeSet.of(at.map((f) => new ErrorSign(byLine.get(f)).range(f))),
    lines: Decoration.set(at.map((f) => errorLine.range(f))),
  };
}

const errorField = StateField.define({
  create: () => ({ targets: RangeSet.empty, signs: RangeSet.empty, lines: Decoration.none }),
  update(value, tr) {
    let targets = value.targets;
    let changed = false;
    if (tr.docChanged && targets.size) {
      targets = targets.map(tr.changes);
      changed = true;
    }
    for (const e of tr.effects) {
      if (!e.is(setErrors)) continue;
      const doc = tr.state.doc;
      targets = RangeSet.of(
        e.value
          .filter((m) => m.line <= doc.lines)
          .map((m) => overLine(doc, m.line, (point) => new Target(m.key, m.col, m.messages, point))),
        true,
      );
      changed = true;
    }
    return changed ? drawMarks(targets, tr.state.doc) : value;
  },
  provide: (f) => EditorView.decorations.from(f, (v) => v.lines),
});
const errorGutter = gutter({
  class: 'cm-errorGutter',
  markers: (view) => view.state.field(errorField).signs,
});

// Where mark key of state now stands: { line, pos } (pos its column on that line), or null when
// its line was deleted.
export function markAt(state, key) {
  for (const it = state.field(errorField).targets.iter(); it.value; it.next()) {
    if (it.value.key !== key) continue;
    const line = state.doc.lineAt(it.from);
    return { line: line.number, pos: Math.min(it.from + it.value.col - 1, line.to) };
  }
  return null;
}

// ---- The debugger's marks: the lines that have code in the last assembly (keyed by korlin's
// line number, which grows along the file), the breakpoints, and the line of the instruction at
// PC. Each is a set of line marks that moves with the text; an effect replaces it by
// [{ key, line }]. A file may have tens of thousands of code lines: nothing that a step or a run
// does goes through all of them.

// The line marks of marks ([{ key, line }]) over doc.
function lineMarkSet(doc, marks) {
  const valid = marks.filter((m) => m.line >= 1 && m.line <= doc.lines);
  const sorted = valid.every((m, i) => i === 0 || valid[i - 1].line <= m.line) ? valid : [...valid].sort((a, b) => a.line - b.line);
  const set = new RangeSetBuilder();
  for (const m of sorted) {
    const l = doc.line(m.line);
    set.add(l.from, l.to, new LineMark(m.key, l.from === l.to));
  }
  return set.finish();
}

// A field of line marks that effect replaces.
function lineMarks(effect) {
  return StateField.define({
    create: () => RangeSet.empty,
    update(value, tr) {
      let v = tr.docChanged ? value.map(tr.changes) : value;
      for (const e of tr.effects) if (e.is(effect)) v = lineMarkSet(tr.state.doc, e.value);
      return v;
    },
  });
}

class DebugSign extends GutterMarker {
  constructor(kind) {
    super();
    this.kind = kind; // "code", "break", "pc" or "pc break"
  }
  eq(other) {
    return other.kind === this.kind;
  }
  toDOM() {
    const e = document.createElement('span');
    e.className = `dbg-sign ${this.kind}`;
    e.title = this.kind === 'code' ? 'Click to set a breakpoint' : this.kind.includes('pc') ? 'The next instruction' : 'Breakpoint';
    return e;
  }
}

export const setCode = StateEffect.define();
export const setBreaks = StateEffect.define();
export const setPcLine = StateEffect.define();
const codeField = lineMarks(setCode);
const breakField = lineMarks(setBreaks);
const pcField = lineMarks(setPcLine);

// The marks of field in state: [{ key, line }] in line order.
function marksOf(state, field) {
  const out = [];
  for (const it = state.field(field).iter(); it.value; it.next())
    out.push({ key: it.value.key, line: state.doc.lineAt(it.from).number });
  return out;
}

// The line numbers of state's breakpoints.
export const breakLines = (state) => marksOf(state, breakField).map((m) => m.line);
// The code lines of state: [{ key, line }] (none before the file was assembled).
export const codeLines = (state) => marksOf(state, codeField);
// Whether state has code lines (it has been assembled).
export const hasCode = (state) => state.field(codeField).size > 0;
// The effect that gives state its breakpoints at these line numbers.
export const breaksAt = (lines) => setBreaks.of(lines.map((line) => ({ key: 0, line })));

// The key of the code line that line n of state is, or null when it is none.
export function codeKeyAt(state, n) {
  return codeKeyOn(state, state.doc.line(n));
}
// The key of the code line whose mark begins on line (a Line of state's doc), or null.
function codeKeyOn(state, line) {
  const it = state.field(codeField).iter(line.from);
  while (it.value && it.from < line.from) it.next();
  return it.value && it.from <= line.to ? it.value.key : null;
}

// The line of state where the code line of key now stands, or null when it has none (its line
// was deleted, or it is another file's). Keys grow along the file, so a binary search over the
// positions finds it.
export function codeLineOf(state, key) {
  const set = state.field(codeField);
  const first = (p) => {
    const it = set.iter(p);
    return it.value ? it : null;
  };
  let lo = 0;
  let hi = state.doc.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const it = first(mid);
    if (!it || it.value.key >= key) hi = mid;
    else lo = mid + 1;
  }
  const it = first(lo);
  return it && it.value.key === key ? state.doc.lineAt(it.from).number : null;
}

const pcLineDeco = Decoration.line({ class: 'cm-pcLine' });

// The signs of the breakpoints and of the instruction at PC: a dot for each breakpoint, an arrow at
// the instruction at PC (red on a breakpoint). Worked out again when either set is replaced, else
// moved with the text. The faint signs of the code lines are the code field's own.
function debugSigns(state) {
  const kinds = new Map();
  const add = (field, kind) => {
    for (const it = state.field(field).iter(); it.value; it.next()) {
      const from = state.doc.lineAt(it.from).from;
      const had = kinds.get(from);
      kinds.set(from, had ? `${kind} ${had}` : kind);
    }
  };
  add(breakField, 'break');
  add(pcField, 'pc');
  const at = [...kinds.keys()].sort((x, y) => x - y);
  return RangeSet.of(at.map((f) => new DebugSign(kinds.get(f)).range(f)));
}
const signField = StateField.define({
  create: debugSigns,
  update(value, tr) {
    if (tr.effects.some((e) => e.is(setBreaks) || e.is(setPcLine))) return debugSigns(tr.state);
    return tr.docChanged ? value.map(tr.changes) : value;
  },
});

// The breakpoint gutter: the signs of signField, else the faint sign of a code line, worked out
// for the lines in sight only; a click there asks the page (hooks.breakpoint).
const codeSign = new DebugSign('code');
const debugGutter = gutter({
  class: 'cm-debugGutter',
  markers: (v) => v.state.field(signField),
  lineMarker: (v, block, others) => (others.length || codeKeyOn(v.state, v.state.doc.lineAt(block.from)) === null ? null : codeSign),
  lineMarkerChange: (u) => u.transactions.some((tr) => tr.effects.some((e) => e.is(setCode))),
  domEventHandlers: {
    mousedown(v, block) {
      hooks.breakpoint(v.state.doc.lineAt(block.from).number);
      return true;
    },
  },
});
const pcDecorations = EditorView.decorations.compute([pcField], (state) =>
  Decoration.set(marksOf(state, pcField).map((m) => pcLineDeco.range(state.doc.line(m.line).from))),
);

// ---- A file's bytes: the encoding its text is shown in, and its line ends.

// Line ends that are not the file's usual one: a point before the LF of each such break, which
// goes with that LF when it is deleted and stays before it when text is typed at the line's end.
class OtherEnd extends RangeValue {}
OtherEnd.prototype.point = true;
OtherEnd.prototype.startSide = OtherEnd.prototype.endSide = 1;
OtherEnd.prototype.mapMode = MapMode.TrackAfter;
const otherEnd = new OtherEnd();

// { enc, crlf, others }: the encoding (a key of ENCODINGS), whether the usual line end is CR LF,
// and the breaks whose end is the other kind.
const fileField = StateField.define({
  create: () => ({ enc: 'utf-8', crlf: false, others: RangeSet.empty }),
  update(value, tr) {
    return tr.docChanged && value.others.size ? { ...value, others: value.others.map(tr.changes) } : value;
  },
});

// The encoding's name and the usual line end of state's file, as the status line shows them.
export function fileKind(state) {
  const f = state.field(fileField);
  return { enc: f.enc, crlf: f.crlf };
}

// The bytes of state's file: the text in its encoding, every line end as it was read, CR LF or
// LF, and a new one as the file's usual end.
export function fileBytes(state) {
  const f = state.field(fileField);
  const others = [];
  for (const it = f.others.iter(); it.value; it.next())
    if (state.sliceDoc(it.from, it.from + 1) === '\n') others.push(it.from);
  return encode(withLineEnds(state.doc.toString(), f.crlf, others), f.enc);
}

// Typing (or pasting) a character the file's encoding cannot hold is refused: its bytes would
// not be the ones shown.
const keepEncodable = EditorState.transactionFilter.of((tr) => {
  const { enc } = tr.startState.field(fileField);
  if (!tr.docChanged || enc === 'utf-8') return tr;
  let bad = null;
  tr.changes.iterChanges((_fa, _ta, _fb, _tb, ins) => {
    bad ??= unencodable(ins.toString(), enc);
  });
  if (bad === null) return tr;
  hooks.refused(`"${bad}" is not a character of ${ENCODINGS[enc]}, the encoding this file is shown in.`);
  return [];
});

// ---- Editor states.

// A new editor state holding the file of bytes shown in encoding enc, with breakpoints at the
// line numbers of breaks, and the page's editing setup. Lines break at LF only: a lone CR is a
// character of the text, as it is for korlin.
export function editorState(bytes, enc, breaks = []) {
  const { text, crlf, others } = lineEnds(decode(bytes, enc));
  const state = EditorState.create({
    doc: text,
    extensions: [
      EditorState.lineSeparator.of('\n'),
      fileField.init(() => ({ enc, crlf, others: RangeSet.of(others.map((p) => otherEnd.range(p))) })),
      keepEncodable,
      // Pasted CR LF pairs become line breaks, which take the file's usual end.
      EditorView.clipboardInputFilter.of((t) => t.replace(/\r\n/g, '\n')),
      codeField,
      breakField,
      pcField,
      signField,
      pcDecorations,
      debugGutter,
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
        if (u.docChanged) hooks.changed();
        if (u.docChanged || u.selectionSet) hooks.moved();
      }),
    ],
  });
  return breaks.length ? state.update({ effects: breaksAt(breaks) }).state : state;
}

// The editor view, created by createEditor; it shows the open file's state.
export let view = null;

// Creates the editor view in parent.
export function createEditor(parent) {
  view = new EditorView({ parent });
  return view;
}
