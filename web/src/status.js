// The status line: the open file and the cursor, and the page's messages.
const $ = (id) => document.getElementById(id);

// The file's name and the cursor's line and column in state, in the status line.
export function showCursor(name, state) {
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  $('where').textContent = `${name}  Ln ${line.number}, Col ${head - line.from + 1}`;
}

// A message of the page, in the status line (read out by screen readers).
export function say(text) {
  $('message').textContent = text;
}
