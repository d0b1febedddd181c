// The page: source files in tabs, Assemble, and korlin's console, listing and S-records with
// dravel's image, every error a link to its file and line; the program run on a board beside
// them. This file only joins the parts: the tabs and the work kept (tabs.js, workspace.js), the
// editor (editor.js, bytes.js), the results (results.js), the debugger (debugger.js with
// machine.js, inside.js, terminal.js, boardpanel.js), the examples (examples.js) and the status
// line (status.js).
import { assembled, configureDebugger, edited, endSession, setMachine, showDebugger, toggleBreakpoint } from './debugger.js';
import { configureEditor, createEditor } from './editor.js';
import { examples, loadExamples } from './examples.js';
import { assemble, clearResults, configureResults, createPanes, refreshLinks, setTools } from './results.js';
import { say } from './status.js';
import { configureTabs, saveSoon, setWork, showOpenCursor } from './tabs.js';
import { loadTools } from './tools.js';
import { loadWork } from './workspace.js';

const $ = (id) => document.getElementById(id);

// The right side shows the assembly's results or the debugger (views: the tab's id and its
// panel's).
const views = { results: ['view-results', 'results'], debugger: ['view-debugger', 'debugger'] };
function showView(name) {
  for (const [v, [tab, panel]] of Object.entries(views)) {
    $(tab).setAttribute('aria-selected', String(v === name));
    $(tab).tabIndex = v === name ? 0 : -1;
    $(panel).hidden = v !== name;
  }
  if (name === 'debugger') showDebugger();
}
for (const [v, [tab]] of Object.entries(views)) $(tab).addEventListener('click', () => showView(v));
$('view-results').parentElement.addEventListener('keydown', (e) => {
  if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
  const next = $('view-results').getAttribute('aria-selected') === 'true' ? 'debugger' : 'results';
  showView(next);
  $(views[next][0]).focus();
});

configureEditor({
  changed() {
    saveSoon();
    edited();
  },
  moved: showOpenCursor,
  refused: say,
  breakpoint: toggleBreakpoint,
});
configureTabs({
  cleared() {
    clearResults();
    endSession();
  },
  renamed: refreshLinks,
});
configureResults({ assembled });
configureDebugger({ assemble: () => assemble(), showView });

// Assemble: the button, and Ctrl+Enter from anywhere on the page (the editor included, not a
// modal dialog), timed from the key or the click; the results come into sight.
const assembleNow = (t) => {
  showView('results');
  assemble(t);
};
$('assemble').addEventListener('click', (e) => assembleNow(e.timeStamp));
addEventListener(
  'keydown',
  (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.key !== 'Enter' || e.defaultPrevented || document.querySelector('dialog:modal')) return;
    e.preventDefault();
    e.stopPropagation();
    assembleNow(e.timeStamp);
  },
  true,
);

// Loads the programs while it opens the saved work or the first example; the work is shown once
// the programs are there (or could not be loaded), so that its lines are coloured by korlin's
// fields from the start.
async function start() {
  const loading = loadTools();
  loading.catch(() => {}); // its failure is said below
  createEditor($('editor'));
  createPanes();
  const saved = await loadWork();
  try {
    await loadExamples();
  } catch {
    say('The examples could not be loaded.');
  }
  await loading.catch(() => {});
  if (saved) setWork(saved.files, saved.active, saved.example);
  else if (examples.length) setWork(examples[0].files, 0, examples[0].label);
  else setWork([{ name: 'prog.asm', bytes: new Uint8Array(0), enc: 'utf-8' }], 0, '');
  try {
    const tools = await loading;
    setTools(tools);
    setMachine(tools.machine);
    $('assemble').disabled = false;
    $('assemble').querySelector('.label').textContent = 'Assemble';
    document.body.dataset.ready = 'true';
  } catch (e) {
    say(`The assembler could not be loaded: ${e}`);
  }
}

start();
