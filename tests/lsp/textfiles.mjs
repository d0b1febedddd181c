// The files that are valid UTF-8, each as { file, text }: the page's editor holds text, so a file
// that is not cannot be compared byte for byte and is passed over.
import { readFileSync } from 'node:fs';

export function* textFiles(files) {
  for (const file of files) {
    let text;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(readFileSync(file));
    } catch {
      continue;
    }
    yield { file, text };
  }
}
