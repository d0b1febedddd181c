// The page: source files in tabs, Assemble, and korlin's console, listing and S-records with
// dravel's image, every error a link to its file and line. This file only joins the parts:
// the tabs and the work kept (tabs.js, workspace.js), the editor (editor.js, bytes.js), the
// results (results.js), the examples (examples.js) and the status line (status.js).
import { configureEditor, createEditor } from './editor.js';
import { examples, loadExamples } from './examples.js';
import { assemble, clearResults, createPanes, refreshLinks, setTools } from './results.js';
import { say } from './status.js';
import { configureTabs, saveSoon, setWork, showOpenCursor } from './tabs.js';
import { loadTools } from './tools.js';
import { loadWork } from './workspace.js';

const $ = (id) => document.getElementById(id);

configureEditor({ changed: saveSoon, moved: showOpenCursor, refused: say });
configureTabs({ cleared: clearResults, renamed: refreshLinks });

// Assemble: the button, and Ctrl+Enter from anywhere on the page (the editor included), timed
// from the key or the click.
$('assemble').addEventListener('click', (e) => assemble(e.timeStamp));
addEventListener(
  'keydown',
  (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.key !== 'Enter' || e.defaultPrevented) return;
    e.preventDefault();
    e.stopPropagation();
    assemble(e.timeStamp);
  },
  true,
);

// Opens the saved work or the first example, then loads the programs.
async function start() {
  createEditor($('editor'));
  createPanes();
  const saved = await loadWork();
  try {
    await loadExamples();
  } catch {
    say('The examples could not be loaded.');
  }
  if (saved) setWork(saved.files, saved.active, saved.example);
  else if (examples.length) setWork(examples[0].files, 0, examples[0].label);
  else setWork([{ name: 'prog.asm', bytes: new Uint8Array(0), enc: 'utf-8' }], 0, '');
  try {
    setTools(await loadTools());
    $('assemble').disabled = false;
    $('assemble').querySelector('.label').textContent = 'Assemble';
    document.body.dataset.ready = 'true';
  } catch (e) {
    say(`The assembler could not be loaded: ${e}`);
  }
}

start();
