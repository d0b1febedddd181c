// The VS Code side of korlin: runs the language server korlin-lsp for the korlin documents (the
// program the setting korlin.server.path names, else the one bundled with the extension for this
// platform, else korlin-lsp on the search path), starts it anew whenever the setting changes, and
// comments lines out in korlin's way; and debugs programs with korsim's debug adapter (korsim
// --dap, found in the same way from korlin.debugger.path), F5 running the open source's program.
const cp = require('child_process');
const fs = require('fs');
const path = require('path');
const vscode = require('vscode');
const { CloseAction, ErrorAction, LanguageClient } = require('vscode-languageclient/node');

// Where a program of the extension comes from: the setting that may name it, and its name on
// the search path and in the extension's bin/ folder.
const SERVER = { setting: 'korlin.server.path', name: 'korlin-lsp' };
const DEBUGGER = { setting: 'korlin.debugger.path', name: 'korsim' };

// A program's file on the search path (PATH, with the extensions of PATHEXT on Windows), or
// undefined when there is none.
function onsearchpath(name) {
  const exts = process.platform === 'win32' ? ['', ...(process.env.PATHEXT || '.EXE').split(';')] : [''];
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    if (!dir) continue;
    for (const ext of exts) {
      const file = path.join(dir, name + ext);
      if (isfile(file)) return file;
    }
  }
  return undefined;
}

function isfile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

// The program to run for tool ({ setting, name }): the setting's when it names one, else the one
// bundled in the extension's bin/ for the platform the package was made for, else the name on the
// search path. Returns { command, from, problem }: the command, where it came from (in words for a
// message), and why it cannot be run (undefined when it can).
function findprogram(context, tool) {
  const dot = tool.setting.indexOf('.');
  const configured = vscode.workspace.getConfiguration(tool.setting.slice(0, dot)).get(tool.setting.slice(dot + 1));
  const from = `the setting ${tool.setting}`;
  if (configured) {
    const hasdir = configured.includes('/') || (process.platform === 'win32' && configured.includes('\\'));
    const file = hasdir ? configured : onsearchpath(configured);
    return { command: file || configured, from, problem: runnable(file) };
  }
  const bundled = path.join(context.extensionPath, 'bin', tool.name + (process.platform === 'win32' ? '.exe' : ''));
  if (isfile(bundled)) return { command: bundled, from: 'the extension', problem: runnable(bundled) };
  const file = onsearchpath(tool.name);
  return { command: file || tool.name, from: `the search path (${from} is empty)`, problem: runnable(file) };
}

// Why file cannot be run as a program, or undefined when it can.
function runnable(file) {
  if (file === undefined || !isfile(file)) return 'no such program';
  if (process.platform === 'win32') return undefined;
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return undefined;
  } catch {
    return 'not an executable file';
  }
}

// What tells that the program of tool could not be run, and why.
function cannotsay(tool, program, why) {
  return `korlin: cannot run "${program.command}", from ${program.from}: ${why}. ` +
    `Set ${tool.setting} to the ${tool.name} program.`;
}

// Tells that the program of tool could not be run, with a way to the setting. Nothing waits for
// the user's answer.
function cannotrun(tool, program, why) {
  vscode.window.showErrorMessage(cannotsay(tool, program, why), 'Open Settings').then((choice) => {
    if (choice === 'Open Settings') vscode.commands.executeCommand('workbench.action.openSettings', tool.setting);
  });
}

// The client of the moment: { client, child, abandoned }, its server's process once started, and
// whether it has been given up (a newer one replaces it); undefined when none runs.
let current;
let output;   // the output channel, one for every client the extension starts
let watcher;  // korlin.programs files, whose changes the server hears of

// Starts a client for the server the setting finds; shows why when it cannot run.
async function start(context) {
  const program = findprogram(context, SERVER);
  if (program.problem) return cannotrun(SERVER, program, program.problem);
  const entry = { client: undefined, child: undefined, abandoned: false };
  // The server's process, started by the extension so that a client can be given up in any state.
  const spawn = () => new Promise((resolve, reject) => {
    const child = cp.spawn(program.command, [], { stdio: 'pipe' });
    entry.child = child;
    child.once('spawn', () => resolve(child));
    child.once('error', reject);
  });
  let fallback;  // the client's own handling of a server that fails while it is wanted
  const c = new LanguageClient('korlin', 'korlin', spawn, {
    documentSelector: [{ scheme: 'file', language: 'korlin' }],
    // The settings' korlin section goes to the server at the start and with every change.
    initializationOptions: { addressHints: vscode.workspace.getConfiguration('korlin').get('addressHints') === true },
    synchronize: { fileEvents: watcher, configurationSection: 'korlin' },
    outputChannel: output,
    initializationFailedHandler: () => false,  // said below, with the program and the setting
    errorHandler: {
      error: (e, m, n) => (entry.abandoned ? { action: ErrorAction.Shutdown, handled: true } : fallback.error(e, m, n)),
      closed: () => (entry.abandoned ? { action: CloseAction.DoNotRestart, handled: true } : fallback.closed()),
    },
  });
  fallback = c.createDefaultErrorHandler();
  entry.client = c;
  current = entry;
  try {
    await c.start();
  } catch (e) {
    if (entry.abandoned) return;
    if (current === entry) current = undefined;
    await giveup(entry);
    cannotrun(SERVER, program, (e && e.message) || String(e));
  }
}

// Gives up a client in whatever state it is: a running one is stopped, and its server's process
// ends in any case (one that never answered cannot be asked to stop).
async function giveup(entry) {
  entry.abandoned = true;
  try {
    if (entry.client.isRunning()) await entry.client.stop();
  } catch {
    // A server that has gone cannot be asked to stop.
  }
  if (entry.child && entry.child.exitCode === null) entry.child.kill();
}

let restarts = 0;  // restarts asked for: only the last one starts a client

// Gives up the client of the moment, if any, and starts a new one.
async function restart(context) {
  const mine = ++restarts;
  const old = current;
  current = undefined;
  if (old) await giveup(old);
  if (mine === restarts) await start(context);
}

// Toggle Line Comment in korlin's way, through the command's edit builder: only "*" or ";" in
// column 1 makes a comment line, so each selected line gets a "*" before its first character, or,
// when every non-empty selected line is a comment already, loses that first character.
function togglecomment(editor, edit) {
  const doc = editor.document;
  const lines = new Set();
  for (const sel of editor.selections) {
    let last = sel.end.line;
    if (last > sel.start.line && sel.end.character === 0) --last;  // a selection up to a line start
    for (let l = sel.start.line; l <= last; ++l) lines.add(l);
  }
  const used = [...lines].sort((a, b) => a - b).filter((l) => doc.lineAt(l).text.length > 0);
  if (used.length === 0) return;
  const iscomment = (l) => /^[*;]/.test(doc.lineAt(l).text);
  const uncomment = used.every(iscomment);
  for (const l of used) {
    if (uncomment) edit.delete(new vscode.Range(l, 0, l, 1));
    else edit.insert(new vscode.Position(l, 0), '*');
  }
}

// The debugger's launch configuration as it is started (resolveDebugConfiguration): with no
// launch.json (F5), the program of the open korlin source, in its workspace folder; the
// editor's terminal as the board's, unless the configuration says otherwise. Undefined, which
// starts nothing, when there is no korlin source open or the adapter cannot be run (said, with a
// way to the setting).
function resolvelaunch(context, folder, config) {
  if (!config.type && !config.request && !config.name) {
    const editor = vscode.window.activeTextEditor;
    if (!editor || editor.document.languageId !== 'korlin') {
      vscode.window.showErrorMessage('korlin: open a korlin source to debug its program, or add a korsim launch configuration.');
      return undefined;
    }
    const file = editor.document.uri.fsPath;
    // What the editor gave is kept: noDebug, for a run without debugging (Ctrl+F5).
    config = { ...config, type: 'korsim', request: 'launch', name: 'korsim: the open program',
               sourceFile: file, cwd: folder ? folder.uri.fsPath : path.dirname(file) };
  }
  if (config.console === undefined) config = { ...config, console: 'integratedTerminal' };
  const program = findprogram(context, DEBUGGER);
  if (program.problem) return cannotrun(DEBUGGER, program, program.problem);
  return config;
}

// The debug adapter to start for a session: korsim --dap, found as the setting says; an error
// naming the program and the setting when it cannot be run.
function adapter(context) {
  const program = findprogram(context, DEBUGGER);
  if (program.problem) throw new Error(cannotsay(DEBUGGER, program, program.problem));
  return new vscode.DebugAdapterExecutable(program.command, ['--dap']);
}

async function activate(context) {
  output = vscode.window.createOutputChannel('korlin');
  watcher = vscode.workspace.createFileSystemWatcher('**/korlin.programs');
  context.subscriptions.push(output, watcher);
  context.subscriptions.push(vscode.commands.registerTextEditorCommand('korlin.toggleLineComment', togglecomment));
  context.subscriptions.push(vscode.workspace.onDidChangeConfiguration((e) => {
    if (e.affectsConfiguration(SERVER.setting)) restart(context);
  }));
  context.subscriptions.push(vscode.debug.registerDebugConfigurationProvider('korsim', {
    resolveDebugConfiguration: (folder, config) => resolvelaunch(context, folder, config),
  }));
  context.subscriptions.push(vscode.debug.registerDebugAdapterDescriptorFactory('korsim', {
    createDebugAdapterDescriptor: () => adapter(context),
  }));
  await start(context);
  // What the extension offers others: the client of the moment, and how its programs are found.
  return { client: () => current && current.client, findprogram: (tool) => findprogram(context, tool) };
}

async function deactivate() {
  const old = current;
  current = undefined;
  if (old) await giveup(old);
}

module.exports = { activate, deactivate };
