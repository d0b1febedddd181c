// The packaged extension at work in node, with its own language client and a stand-in for the
// editor's module (vscode_stub.js): the server it finds by itself, a setting that names no
// program, a program that is no server, one that never answers, each changed back to the real
// server, which must then run and answer; and Toggle Line Comment, whose lines korlin must read as
// comments.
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

// Waits until test() holds, for up to 20 seconds.
async function until(what, test) {
  for (let i = 0; i < 400; ++i) {
    if (test()) return;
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
async function toldabout(count, program, what) {
  await until(`${what}: an error message`, () => stub.messages.length > count);
  const shown = stub.messages.slice(count).filter((m) => m.kind === 'error').map((m) => m.text);
  assert.ok(shown.some((t) => t.includes(SETTING) && t.includes(program)),
    `${what}: no message names ${SETTING} and ${program}: ${JSON.stringify(shown)}`);
  console.log(`${what}: ${shown.find((t) => t.includes(SETTING))}`);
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
  comments();
  console.log('the extension finds its server, recovers from every wrong setting, and comments lines out for korlin');
  process.exit(0);
})().catch((e) => {
  console.log(`FAILED: ${(e && e.stack) || e}`);
  process.exit(1);
});
