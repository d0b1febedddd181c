// The editor's knowledge of korlin's language: the fields and constants of each line coloured (by
// korlin's own split of a line, once the module has loaded), and "*" for line comments.
import { HighlightStyle, StreamLanguage, syntaxHighlighting } from '@codemirror/language';
import { tags } from '@lezer/highlight';

import { lineParts } from './formats.js';

const styleTags = {
  label: tags.labelName,
  punctuation: tags.punctuation,
  operation: tags.keyword,
  pseudo: tags.definitionKeyword,
  unknown: tags.invalid,
  number: tags.number,
  char: tags.character,
  string: tags.string,
  text: tags.docString,
  symbol: tags.variableName,
  register: tags.special(tags.variableName),
  location: tags.atom,
  operator: tags.operator,
  comment: tags.comment,
  linecomment: tags.lineComment,
  ignored: tags.comment,
};

// One line's parts are worked out when the line starts and handed out one by one.
const asm = StreamLanguage.define({
  name: 'korlin',
  startState: () => ({ parts: [], k: 0 }),
  copyState: (s) => ({ parts: s.parts, k: s.k }),
  token(stream, state) {
    if (stream.sol()) {
      state.parts = lineParts(stream.string);
      state.k = 0;
    }
    while (state.k < state.parts.length && state.parts[state.k].to <= stream.pos) ++state.k;
    const part = state.parts[state.k];
    if (!part) {
      stream.skipToEnd();
      return null;
    }
    if (part.from > stream.pos) {
      stream.pos = part.from;
      return null;
    }
    stream.pos = part.to;
    ++state.k;
    return part.style === 'plain' ? null : part.style;
  },
  languageData: { commentTokens: { line: '*' } },
  tokenTable: styleTags,
});

// Colours from the page's style sheet, so that light and dark schemes both apply.
const colours = HighlightStyle.define([
  { tag: tags.labelName, color: 'var(--tok-label)', fontWeight: '600' },
  { tag: tags.keyword, color: 'var(--tok-operation)' },
  { tag: tags.definitionKeyword, color: 'var(--tok-pseudo)', fontStyle: 'italic' },
  { tag: tags.invalid, color: 'var(--tok-invalid)', textDecoration: 'underline wavy' },
  { tag: tags.number, color: 'var(--tok-number)' },
  { tag: [tags.character, tags.string], color: 'var(--tok-string)' },
  { tag: tags.docString, color: 'var(--tok-text)' },
  { tag: tags.special(tags.variableName), color: 'var(--tok-register)' },
  { tag: tags.atom, color: 'var(--tok-location)', fontWeight: '600' },
  { tag: [tags.operator, tags.punctuation], color: 'var(--tok-operator)' },
  { tag: [tags.comment, tags.lineComment], color: 'var(--tok-comment)', fontStyle: 'italic' },
]);

export const korlinLanguage = [asm, syntaxHighlighting(colours)];
