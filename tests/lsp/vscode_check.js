// The packaged extension at work in node, with its own language client and a stand-in for the
// editor's module (vscode_stub.js): the server it finds by itself, a setting that names no
// program, a program that is no server, one that never answers, each changed back to the real
// server, which must then run and answer; the address hints setting passed to the server; the
// debugger: F5's launch configuration, the adapter bundled for the platform started through the
// descriptor the extension gives and driven to a breakpoint by VS Code's test client
// (@vscode/debugadapter-testsupport, from NODE_PATH), a missing adapter said; and Toggle Line
// Comment, whose lines korlin must read as comments.
//
//   node vscode_check.js EXTENSION_DIR KORLIN_LSP KORLIN WORK_DIR
const assert = require('assert');
const cp = require('child_process');
const fs = require('fs');
const path = require('path');
const stub = require('./vscode_stub.js');

const [extdir, server, korlin, work] = process.argv.slice(2);
stub.install();
// As the editor's extension host does, a promise the language client leaves rejected is logged.
process.on('unhandledRejection', (e) => console.log(`(rejected in the client: ${(e && e.message) || e})`));

// The process ids of the servers that never answer, one a line, as each writes its own.
const silentpids = () => {
  try {
    return fs.readFileSync(path.join(work, 'silent-server.pid'), 'utf8').split('\n').filter(Boolean).map(Number);
  } catch {
    return [];
  }
};
const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};
// Whatever happens, the test leaves none of them behind.
process.on('exit', () => silentpids().filter(alive).forEach((pid) => process.kill(pid)));

const SETTING = 'korlin.server.path';
const context = () => ({ extensionPath: extdir, subscriptions: [] });

// The extension loaded afresh, as at the editor's start.
function load() {
  delete require.cache[require.resolve(path.join(extdir, 'extension.js'))];
  return require(path.join(extdir, 'extension.js'));
}

// Waits until test() holds (or the promise it gives holds), for up to 20 seconds.
async function until(what, test) {
  for (let i = 0; i < 400; ++i) {
    if (await test()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`timed out: ${what}`);
}

// The client runs and its server answers.
async function answers(api, what) {
  await until(`${what}: a running client`, () => api.client() && api.client().isRunning());
  const r = await api.client().sendRequest('workspace/symbol', { query: '' });
  assert.ok(Array.isArray(r), `${what}: workspace/symbol answers ${JSON.stringify(r)}`);
  console.log(`${what}: the client runs and the server answers`);
}

// The error messages shown since count, which must be one naming the setting and program.
async function toldabout(count, program, what, setting = SETTING) {
  await until(`${what}: an error message`, () => stub.messages.length > count);
  const shown = stub.messages.slice(count).filter((m) => m.kind === 'error').map((m) => m.text);
  assert.ok(shown.some((t) => t.includes(setting) && t.includes(program)),
    `${what}: no message names ${setting} and ${program}: ${JSON.stringify(shown)}`);
  console.log(`${what}: ${shown.find((t) => t.includes(setting))}`);
}

async function servers() {
  const notexe = path.join(work, 'not-a-program');
  fs.writeFileSync(notexe, 'text\n', { mode: 0o644 });
  const silent = path.join(work, 'silent-server');  // never answers; its process id in silent-server.pid
  fs.writeFileSync(silent, '#!/bin/sh\necho $$ >> "$0.pid"\nexec sleep 600\n', { mode: 0o755 });
  const missing = path.join(work, 'no-such-folder', 'korlin-lsp');

  // The server bundled for this platform, with the setting empty.
  let ext = load();
  let api = await ext.activate(context());
  const found = api.findprogram({ setting: SETTING, name: 'korlin-lsp' });
  assert.strictEqual(found.from, 'the extension', JSON.stringify(found));
  assert.strictEqual(found.command, path.join(extdir, 'bin', 'korlin-lsp'));
  await answers(api, 'the bundled server');
  await ext.deactivate();

  // A setting that names nothing, then each kind of wrong program, each put right again.
  stub.settings[SETTING] = missing;
  ext = load();
  let n = stub.messages.length;
  api = await ext.activate(context());
  await toldabout(n, missing, 'activated with a missing server');
  assert.strictEqual(api.client(), undefined);
  stub.setsetting(SETTING, server);
  await answers(api, 'the setting put right');
  for (const [what, wrong] of [['a missing program', missing], ['a file that is no program', notexe],
                               ['a server that never answers', silent]]) {
    n = stub.messages.length;
    stub.setsetting(SETTING, wrong);
    if (wrong !== silent) {
      await toldabout(n, wrong, `changed to ${what}`);
      await until('no client', () => api.client() === undefined);
    } else {
      await until('a client that starts', () => api.client() !== undefined);
      await new Promise((r) => setTimeout(r, 300));  // it waits for an answer that never comes
      assert.ok(!api.client().isRunning());
    }
    stub.setsetting(SETTING, server);
    await answers(api, `from ${what} back to the server`);
    // The server given up while it was starting has ended.
    if (wrong === silent) await until('the silent server ends', () => silentpids().length > 0 && !silentpids().some(alive));
  }
  await ext.deactivate();
}

// A program of two files, as korlin.programs says, in WORK_DIR/debug: main.asm calls TWICE in
// lib.asm. Returns the folder.
function twofiles() {
  const dir = path.join(work, 'debug');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'korlin.programs'), 'main lib\n');
  fs.writeFileSync(path.join(dir, 'main.asm'), '\torg\t$C000\nSTART\tlds\t#$0400\n\tlda\t#21\n\tjsr\tTWICE\n\tswi\n');
  fs.writeFileSync(path.join(dir, 'lib.asm'), 'TWICE\tasla\n\trts\n\torg\t$FFFE\n\tfdb\tSTART\n');
  return dir;
}

// The inlay hints of lib.asm, opened in the client of the moment.
async function hintsof(api, uri) {
  return (await api.client().sendRequest('textDocument/inlayHint', {
    textDocument: { uri }, range: { start: { line: 0, character: 0 }, end: { line: 4, character: 0 } },
  })) || [];
}

// korlin.addressHints: the server's addressHints option at the start, and again when it changes.
async function hints() {
  const dir = twofiles();
  const lib = path.join(dir, 'lib.asm'), uri = `file://${lib}`;
  stub.settings['korlin.addressHints'] = true;
  const ext = load();
  const api = await ext.activate(context());
  await answers(api, 'with korlin.addressHints set');
  api.client().sendNotification('textDocument/didOpen', {
    textDocument: { uri, languageId: 'korlin', version: 1, text: fs.readFileSync(lib, 'latin1') },
  });
  let got = [];
  await until('the address hints', async () => (got = await hintsof(api, uri)).length > 0);
  assert.ok(got.some((h) => JSON.stringify(h.label).includes('C00A')), `the hints: ${JSON.stringify(got)}`);
  stub.setsetting('korlin.addressHints', false);
  await until('no address hints', async () => (await hintsof(api, uri)).length === 0);
  console.log(`korlin.addressHints: ${got.length} hints at the start, none once it is unset`);
  await ext.deactivate();
  delete stub.settings['korlin.addressHints'];
}

async function debugging() {
  const { DebugClient } = require('@vscode/debugadapter-testsupport');
  const dir = twofiles();
  const lib = path.join(dir, 'lib.asm');
  const ext = load();
  await ext.activate(context());
  const provider = stub.debugs.providers.korsim, factory = stub.debugs.factories.korsim;
  const folder = { uri: { fsPath: dir } };

  // F5 without a launch.json: nothing without a korlin source open, else the open one's program.
  stub.editor.active = undefined;
  let n = stub.messages.length;
  assert.strictEqual(await provider.resolveDebugConfiguration(folder, {}), undefined);
  assert.match(stub.messages.slice(n).map((m) => m.text).join('\n'), /open a korlin source/);
  stub.editor.active = { document: { languageId: 'korlin', uri: { fsPath: lib } } };
  const config = await provider.resolveDebugConfiguration(folder, {});
  assert.deepStrictEqual(config, { type: 'korsim', request: 'launch', name: 'korsim: the open program',
                                   sourceFile: lib, cwd: dir, console: 'integratedTerminal' });
  // A run without debugging (Ctrl+F5) stays one.
  assert.deepStrictEqual(await provider.resolveDebugConfiguration(folder, { noDebug: true }), { ...config, noDebug: true });
  // A configuration of launch.json is taken as it is.
  const given = { type: 'korsim', request: 'launch', name: 'main', program: 'main.s19', console: 'internalConsole' };
  assert.deepStrictEqual(await provider.resolveDebugConfiguration(folder, { ...given }), given);

  // The adapter bundled for this platform, started as the editor starts it.
  const exe = factory.createDebugAdapterDescriptor({ configuration: config });
  assert.ok(exe instanceof stub.DebugAdapterExecutable);
  assert.strictEqual(exe.command, path.join(extdir, 'bin', 'korsim'));
  assert.deepStrictEqual(exe.args, ['--dap']);
  const dc = new DebugClient(exe.command, exe.args[0], 'korsim');
  dc.defaultTimeout = 10000;
  await dc.start();
  try {
    const initialized = dc.waitForEvent('initialized');
    await dc.initializeRequest({ adapterID: 'korsim', linesStartAt1: true, columnsStartAt1: true, pathFormat: 'path' });
    // The client here starts no terminal: the debug console is the board's.
    await dc.launchRequest(config);
    await initialized;
    const r = await dc.setBreakpointsRequest({ source: { path: lib }, breakpoints: [{ line: 1 }] });
    assert.strictEqual(r.body.breakpoints[0].verified, true);
    const stopped = dc.waitForEvent('stopped');
    await dc.configurationDoneRequest();
    await stopped;
    const st = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.deepStrictEqual(st.map((f) => `${f.name} ${path.basename(f.source.path)}:${f.line}`), ['TWICE lib.asm:1', 'START main.asm:4']);
    const a = (await dc.evaluateRequest({ expression: 'A', context: 'watch' })).body.result;
    assert.strictEqual(a, '$15 (21)');
    console.log(`the bundled adapter, from the descriptor: stopped in lib.asm of the program "main lib", A=${a}`);
  } finally {
    await dc.stop();
  }

  // A missing adapter: said with its setting, and nothing started.
  const missing = path.join(work, 'no-such-folder', 'korsim');
  stub.settings['korlin.debugger.path'] = missing;
  n = stub.messages.length;
  assert.strictEqual(await provider.resolveDebugConfiguration(folder, {}), undefined);
  await toldabout(n, missing, 'a missing debug adapter', 'korlin.debugger.path');
  assert.throws(() => factory.createDebugAdapterDescriptor({ configuration: config }),
    (e) => e.message.includes(missing) && e.message.includes('korlin.debugger.path'));
  delete stub.settings['korlin.debugger.path'];
  stub.editor.active = undefined;
  await ext.deactivate();
}

// Toggle Line Comment on lines of a program, applied as the editor applies its edits.
function toggled(text, first, last) {
  const lines = text.split('\n');
  const edits = [];
  const editor = {
    document: { lineAt: (l) => ({ text: lines[l] }) },
    selections: [{ start: new stub.Position(first, 3), end: new stub.Position(last, 2) }],
  };
  const builder = {
    insert: (p, s) => edits.push({ line: p.line, from: p.character, to: p.character, s }),
    delete: (r) => edits.push({ line: r.start.line, from: r.start.character, to: r.end.character, s: '' }),
  };
  stub.commands['korlin.toggleLineComment'](editor, builder);
  for (const e of edits) lines[e.line] = lines[e.line].slice(0, e.from) + e.s + lines[e.line].slice(e.to);
  return lines.join('\n');
}

// korlin's console and object file for text as prog.asm.
function assemble(text) {
  const dir = fs.mkdtempSync(path.join(work, 'asm-'));
  fs.writeFileSync(path.join(dir, 'prog.asm'), text);
  let out;
  try {
    out = cp.execFileSync(korlin, ['prog'], { cwd: dir, encoding: 'latin1' });
  } catch (e) {
    out = e.stdout;
  }
  return { out, s19: fs.readFileSync(path.join(dir, 'prog.s19'), 'latin1') };
}

function comments() {
  // Lines 2 and 3 would be errors; commented out, they are comment lines, which move nothing.
  const prog = '\torg\t$C000\nSTART\tlda\t#1\n        ldaa    #2      no such instruction\nLAB\tfcb\tX\n\tbra\tSTART\n';
  const without = prog.split('\n').filter((l, i) => i !== 2 && i !== 3).join('\n');
  const cases = [['the extension\'s command', (t) => toggled(t, 2, 3)]];
  // What the editor's own Toggle Line Comment does with the language's lineComment, if it has one:
  // the comment mark and a blank after the indentation of each line.
  const conf = JSON.parse(fs.readFileSync(path.join(extdir, 'language-configuration.json'), 'utf8'));
  const mark = conf.comments && conf.comments.lineComment;
  if (mark) {
    cases.push([`the editor's lineComment "${mark}"`, (t) => t.split('\n').map((l, i) =>
      (i === 2 || i === 3 ? l.replace(/^(\s*)/, `$1${mark} `) : l)).join('\n')]);
  }
  const want = assemble(without);
  assert.match(want.out, /^Total errors=0$/m);
  for (const [how, toggle] of cases) {
    const text = toggle(prog);
    const got = assemble(text);
    assert.match(got.out, /^Total errors=0$/m, `${how}: korlin reads the lines as code:\n${text}\n${got.out}`);
    assert.strictEqual(got.s19, want.s19, `${how}: the lines moved something`);
    console.log(`commented out by ${how}: comment lines for korlin`);
  }
  // Toggled again, the lines are as they were.
  assert.strictEqual(toggled(toggled(prog, 2, 3), 2, 3), prog);
  // A selection of comment and code lines comments all of them; one of comment lines alone
  // uncomments them.
  assert.strictEqual(toggled('* a\n\tnop\n', 0, 1), '** a\n*\tnop\n');
  assert.strictEqual(toggled('* a\n;b\n', 0, 1), ' a\nb\n');
}

(async () => {
  fs.mkdirSync(work, { recursive: true });
  await servers();
  await hints();
  await debugging();
  comments();
  console.log('the extension finds its server and its debug adapter, recovers from every wrong setting, and comments lines out for korlin');
  process.exit(0);
})().catch((e) => {
  console.log(`FAILED: ${(e && e.stack) || e}`);
  process.exit(1);
});
