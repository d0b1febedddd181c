// The editor: CodeMirror's setup for korlin's sources, one state per file, and the error marks
// (a gutter sign and a tinted line for each line with an error).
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

// ---- Error marks.

export const setErrors = StateEffect.define(); // [{ line, messages }] of one file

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

// ---- Editor states.

// What the page does on the editor's own events: assemble() on Ctrl+Enter, changed() after an
// edit, moved() after an edit or a move of the cursor. Set once by configureEditor.
let hooks = { assemble() {}, changed() {}, moved() {} };

// Sets the page's handlers of editor events (see hooks).
export function configureEditor(h) {
  hooks = h;
}

// A new editor state holding text, with the page's editing setup.
export function editorState(text) {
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
        { key: 'Mod-Enter', run: () => (hooks.assemble(), true) },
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
}

// The editor view, created by createEditor; it shows the open file's state.
export let view = null;

// Creates the editor view in parent.
export function createEditor(parent) {
  view = new EditorView({ parent });
  return view;
}
