// korsim --dap driven by @vscode/debugadapter-testsupport, as VS Code drives a debug adapter, on
// copies of the examples; every run is compared with the native korsim on the same board: the
// output, the stop line, the exit status, the registers and memory. KORSIM is the adapter's
// program (the Windows one under Wine, say), KORSIM_NATIVE the korsim compared with (KORSIM when
// not set); with DAP_DRIVE ("z:") every path the adapter is told is on that drive, as a client on
// Windows names it.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { ECHO, ENDINGS, SPIN, endingSource, sumProgram } from '../debugging.mjs';

// The client library, from the npm packages NODE_PATH names.
const { DebugClient } = createRequire(import.meta.url)('@vscode/debugadapter-testsupport');
const { KORSIM, KORLIN, EXAMPLES, DAP_WORK, DAP_DRIVE = '' } = process.env;
const NATIVE = process.env.KORSIM_NATIVE || KORSIM;
// A path as the adapter is told it, and one it tells back as the path here.
const host = (p) => DAP_DRIVE + p;
const unhost = (p) => (DAP_DRIVE && p.toLowerCase().startsWith(DAP_DRIVE.toLowerCase()) ? p.slice(DAP_DRIVE.length).replaceAll('\\', '/') : p);

// A folder with the examples and the echo program in it.
function workdir() {
  const dir = mkdtempSync(path.join(DAP_WORK, 'run-'));
  for (const f of readdirSync(EXAMPLES)) copyFileSync(path.join(EXAMPLES, f), path.join(dir, f));
  writeFileSync(path.join(dir, 'echo.asm'), ECHO);
  return dir;
}

// The native programs in dir: korlin ARGS (it must assemble cleanly), korsim ARGS with input.
function korlin(dir, args) {
  const r = spawnSync(KORLIN, args, { cwd: dir, encoding: 'latin1' });
  assert.ok(r.stdout.includes('Total errors=0'), r.stdout);
}
function korsim(dir, args, input = '') {
  return spawnSync(NATIVE, args, { cwd: dir, encoding: 'latin1', input });
}

// The editor line (from 1) of the first line of file that starts with prefix, after the first
// line that starts with after.
function lineOf(file, prefix, after = '') {
  const lines = readFileSync(file, 'latin1').split('\n');
  const from = after ? lines.findIndex((l) => l.startsWith(after)) : 0;
  const i = lines.findIndex((l, k) => k >= from && l.startsWith(prefix));
  assert.ok(i >= 0, `${file} has no line ${prefix}`);
  return i + 1;
}

// A session: the client, what the adapter has said (output by category, stops in order, the
// exit status), and the next stop waited for. The adapter is stopped when the test t ends, however
// it ends (without a disconnect request once s.disconnected is set: none would be answered).
async function open(t) {
  const dc = new DebugClient(KORSIM, '--dap', 'korsim');
  dc.defaultTimeout = 10000;
  await dc.start();
  t.after(() => (s.disconnected ? dc.stopAdapter() : dc.stop()));
  const s = { dc, out: { stdout: '', stderr: '', console: '' }, stops: [], waiters: [], exit: null, requests: [] };
  // The adapter's own requests, which the client library passes over: each is kept and answered
  // by s.onrequest(request, answer), else refused, as a client without them refuses.
  const dispatch = dc.dispatch.bind(dc);
  dc.dispatch = (body) => {
    const m = JSON.parse(body);
    if (m.type !== 'request') return dispatch(body);
    s.requests.push(m);
    const answer = (success, rbody, message) => {
      const r = JSON.stringify({ seq: 0, type: 'response', request_seq: m.seq, command: m.command, success, body: rbody, message });
      dc.outputStream.write(`Content-Length: ${Buffer.byteLength(r)}\r\n\r\n${r}`);
    };
    if (s.onrequest) s.onrequest(m, answer);
    else answer(false, undefined, `${m.command} is not supported`);
  };
  dc.on('output', (e) => (s.out[e.body.category] += e.body.output));
  dc.on('stopped', (e) => {
    s.stops.push(e);
    s.waiters.splice(0).forEach((w) => w());
  });
  dc.on('exited', (e) => {
    s.exit = e.body.exitCode;
    s.waiters.splice(0).forEach((w) => w());
  });
  // The next stop (or the end, as null) after those taken so far.
  let taken = 0;
  s.next = () =>
    new Promise((resolve, reject) => {
      const t = setTimeout(() => reject(new Error('no stop within 10 s')), 10000);
      const look = () => {
        if (s.stops.length > taken) return clearTimeout(t), resolve(s.stops[taken++]);
        if (s.exit !== null) return clearTimeout(t), resolve(null);
        s.waiters.push(look);
      };
      look();
    });
  return s;
}

// Launches with args, configure() setting breakpoints between the initialized event and
// configurationDone.
async function launch(s, args, configure = async () => {}, client = {}) {
  const initialized = s.dc.waitForEvent('initialized');
  await s.dc.initializeRequest({ adapterID: 'korsim', linesStartAt1: true, columnsStartAt1: true, pathFormat: 'path', ...client });
  await s.dc.launchRequest({ ...args, cwd: host(args.cwd) });
  await initialized;
  await configure();
  await s.dc.configurationDoneRequest();
}

// The registers as korsim --regs prints its first two lines, read from the Registers scope.
async function regsLine(dc) {
  const vars = (await dc.variablesRequest({ variablesReference: 1 })).body.variables;
  const v = (n) => vars.find((x) => x.name === n).value;
  const flags = (await dc.variablesRequest({ variablesReference: vars.find((x) => x.name === 'CC').variablesReference }))
    .body.variables.map((f) => (f.value === '1' ? f.name : '-'))
    .join('');
  const h = (n) => v(n).slice(1);
  return (
    `PC=${h('PC')} A=${h('A')} B=${h('B')} D=${h('D')} X=${h('X')} Y=${h('Y')} U=${h('U')} S=${h('S')} ` +
    `DP=${h('DP')} CC=${flags}\ncycles=${v('cycles')}\n`
  );
}
const regsOf = (stdout) => stdout.slice(stdout.indexOf('PC=')).split('\n').slice(0, 2).join('\n') + '\n';

async function frames(dc) {
  const st = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
  return st.map((f) => `${f.name} ${f.source ? path.basename(unhost(f.source.path)) : '-'}:${f.line}`);
}
const evaluate = async (dc, expression) => (await dc.evaluateRequest({ expression, context: 'watch' })).body.result;

test('hexdump: a breakpoint in board.asm stops with its stack, registers and source; step over, step out, on to the end', async (t) => {
  const dir = workdir();
  const board = path.join(dir, 'board.asm'), hexdump = path.join(dir, 'hexdump.asm');
  const s = await open(t);
  const outch = lineOf(board, 'OUTCH\t');
  await launch(s, { program: ['hexdump', 'board'], cwd: dir }, async () => {
    const r = await s.dc.setBreakpointsRequest({ source: { path: host(board) }, breakpoints: [{ line: outch }] });
    assert.equal(r.body.breakpoints[0].verified, true);
    assert.equal(r.body.breakpoints[0].line, outch);
  });
  const stop = await s.next();
  assert.equal(stop.body.reason, 'breakpoint');
  const bsrOutch = lineOf(board, '\tbsr\tOUTCH', 'PUTS1'), jsrPuts = lineOf(hexdump, '\tjsr\tPUTS');
  assert.deepEqual(await frames(s.dc), [`OUTCH board.asm:${outch}`, `PUTS board.asm:${bsrOutch}`, `START hexdump.asm:${jsrPuts}`]);
  // The first character of the title, read from X, which has moved on past it.
  assert.equal(await evaluate(s.dc, 'A'), "$4D (77)");
  assert.equal(await evaluate(s.dc, 'X'), await evaluate(s.dc, 'TITLE+1'));
  assert.equal(s.out.stdout, '');
  await s.dc.setBreakpointsRequest({ source: { path: host(board) }, breakpoints: [] });

  // Step over the pshs, then out of OUTCH: the character is sent, the stop is after the bsr.
  await s.dc.nextRequest({ threadId: 1 });
  await s.next();
  assert.deepEqual((await frames(s.dc))[0], `OUTCH board.asm:${outch + 1}`);
  await s.dc.stepOutRequest({ threadId: 1 });
  await s.next();
  assert.deepEqual(await frames(s.dc), [`PUTS board.asm:${bsrOutch + 1}`, `START hexdump.asm:${jsrPuts}`]);
  assert.equal(s.out.stdout, 'M');
  // Around PUTS's loop once, over its bsr: the next character comes out and the stop is after it.
  for (const l of [lineOf(board, 'PUTS1'), bsrOutch - 1, bsrOutch, bsrOutch + 1]) {
    await s.dc.nextRequest({ threadId: 1 });
    await s.next();
    assert.equal((await frames(s.dc))[0], `PUTS board.asm:${l}`);
  }
  assert.equal(s.out.stdout, 'Me');
  // Out of PUTS, back in START after its call.
  await s.dc.stepOutRequest({ threadId: 1 });
  await s.next();
  assert.deepEqual(await frames(s.dc), [`START hexdump.asm:${jsrPuts + 1}`]);
  assert.match(s.stops.at(-1).body.description, /^step; \d+ cycles since the last stop, [\d.]+ (µs|ms) at 1 MHz$/);

  // On to the end: what korsim prints and says, and its registers.
  await s.dc.continueRequest({ threadId: 1 });
  assert.equal(await s.next(), null);
  korlin(dir, ['hexdump', 'board']);
  const want = korsim(dir, ['--regs', 'hexdump.s19']);
  assert.equal(s.exit, want.status);
  assert.equal(s.out.stderr, want.stderr);
  assert.equal(s.out.stdout, want.stdout.slice(0, want.stdout.indexOf('PC=')));
  assert.equal(await regsLine(s.dc), regsOf(want.stdout));
});

test('sourceFile: the first program of korlin.programs that holds the source is assembled and run', async (t) => {
  const dir = workdir();
  const board = path.join(dir, 'board.asm');
  const s = await open(t);
  const outch = lineOf(board, 'OUTCH\t');
  // board.asm is on the lines "hexdump board" and "messages board": the first is run.
  await launch(s, { sourceFile: host(board), cwd: dir }, () =>
    s.dc.setBreakpointsRequest({ source: { path: host(board) }, breakpoints: [{ line: outch }] }),
  );
  await s.next();
  assert.equal((await frames(s.dc)).at(-1), `START hexdump.asm:${lineOf(path.join(dir, 'hexdump.asm'), '\tjsr\tPUTS')}`);
  const both = await open(t);
  await both.dc.initializeRequest({ adapterID: 'korsim' });
  await assert.rejects(both.dc.launchRequest({ sourceFile: 'board.asm', program: 'hello.asm', cwd: host(dir) }), /name the program twice/);
});

test('hello: a breakpoint on PUTCH, then on to the swi that stops it, as korsim stops', async (t) => {
  const dir = workdir();
  const hello = path.join(dir, 'hello.asm');
  const s = await open(t);
  await launch(s, { program: 'hello.asm', cwd: dir }, () =>
    s.dc.setBreakpointsRequest({ source: { path: host(hello) }, breakpoints: [{ line: lineOf(hello, 'PUTCH') }] }),
  );
  await s.next();
  assert.deepEqual(await frames(s.dc), [`PUTCH hello.asm:${lineOf(hello, 'PUTCH')}`, `START hello.asm:${lineOf(hello, '\tbsr\tPUTCH')}`]);
  await s.dc.setBreakpointsRequest({ source: { path: host(hello) }, breakpoints: [] });
  await s.dc.continueRequest({ threadId: 1 });
  assert.equal(await s.next(), null);
  korlin(dir, ['hello']);
  const want = korsim(dir, ['hello.s19']);
  assert.equal(want.stderr, 'stopped: swi at $C01A through a vector nothing loaded ($FFFA)\n');
  assert.equal(s.out.stdout, want.stdout);
  assert.equal(s.out.stderr, want.stderr);
  assert.equal(s.exit, want.status);
});

test("sum.asm: a data breakpoint on SUM stops at the sta that writes it, with korsim's registers there", async (t) => {
  const dir = workdir();
  writeFileSync(path.join(dir, 'sum.asm'), sumProgram());
  korlin(dir, ['sum']);
  const sta = readFileSync(path.join(dir, 'sum.lst'), 'latin1').match(/^\d+ ([0-9A-F]{4}) \S+ +sta +SUM/m)[1];
  const s = await open(t);
  await launch(s, { program: 'sum.asm', args: ['--start', 'START'], cwd: dir }, async () => {
    const info = (await s.dc.dataBreakpointInfoRequest({ name: 'SUM' })).body;
    assert.equal(info.description, 'SUM ($0010), a byte');
    const r = await s.dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.dataId, accessType: 'write' }] });
    assert.equal(r.body.breakpoints[0].verified, true);
  });
  const stop = await s.next();
  assert.equal(stop.body.reason, 'data breakpoint');
  assert.match(stop.body.description, new RegExp(`^SUM \\(\\$0010\\) written by sta <\\$10 at \\$${sta};`));
  assert.equal(await evaluate(s.dc, '[SUM]'), '$37 (55)');
  assert.deepEqual(await frames(s.dc), [`START sum.asm:${lineOf(path.join(dir, 'sum.asm'), 'DONE')}`]);
  const want = korsim(dir, ['--listing', 'sum.lst', '--start', 'START', '--until', 'DONE', '--regs', '--dump', 'SUM:1', 'sum.s19']);
  assert.equal(await regsLine(s.dc), regsOf(want.stdout));
  assert.match(want.stdout, /^0010  37 /m);
});

test('the terminal: a line typed in the debug console reaches the program, and its answer comes out', async (t) => {
  const dir = workdir();
  const s = await open(t);
  await launch(s, { program: ['echo'], cwd: dir });
  await new Promise((r) => setTimeout(r, 100));
  await s.dc.evaluateRequest({ expression: 'hello, 6809', context: 'repl' });
  korlin(dir, ['echo']);
  const want = korsim(dir, ['--cycles', '200000', 'echo.s19'], 'hello, 6809\n');
  assert.equal(want.stdout, 'You typed: hello, 6809\r\n');
  for (let i = 0; i < 100 && s.out.stdout !== want.stdout; ++i) await new Promise((r) => setTimeout(r, 20));
  assert.equal(s.out.stdout, want.stdout);
});

test('with host calls, swi3 reads what is typed in the console and swi2 writes it back', async (t) => {
  const dir = workdir();
  // Three bytes read and written back, then the end.
  writeFileSync(path.join(dir, 'host.asm'), '\torg\t$0100\n\tldx\t#3\nLOOP\tswi3\n\tswi2\n\tleax\t-1,x\n\tbne\tLOOP\n\tsync\n');
  const s = await open(t);
  await launch(s, { program: 'host.asm', args: ['--host'], cwd: dir });
  await new Promise((r) => setTimeout(r, 100));
  await s.dc.evaluateRequest({ expression: 'xy', context: 'repl' });
  assert.equal(await s.next(), null);
  korlin(dir, ['host']);
  const want = korsim(dir, ['--host', 'host.s19'], 'xy\n');
  assert.equal(want.stdout, 'xy\r');
  assert.equal(s.out.stdout, want.stdout);
  assert.equal(s.out.stderr, want.stderr);
});

test("in real time the board's clock keeps pace with the wall's", async (t) => {
  const dir = workdir();
  const s = await open(t);
  await launch(s, { program: 'irqcount.asm', cwd: dir, timing: 'realtime' });
  await new Promise((r) => setTimeout(r, 1000));
  await s.dc.pauseRequest({ threadId: 1 });
  await s.next();
  const cycles = Number((await regsLine(s.dc)).match(/cycles=(\d+)/)[1]);
  assert.ok(cycles > 0.9e6 && cycles < 1.2e6, `${cycles} cycles after a second at 1 MHz`);
});

test('registers after N steps are those of korsim --cycles at the same count', async (t) => {
  const dir = workdir();
  korlin(dir, ['hexdump', 'board']);
  const s = await open(t);
  await launch(s, { program: 'hexdump.s19', cwd: dir, stopOnEntry: true });
  assert.equal((await s.next()).body.reason, 'entry');
  for (let i = 0; i < 300; ++i) {
    await s.dc.stepInRequest({ threadId: 1 });
    assert.equal((await s.next()).body.reason, 'step');
  }
  const regs = await regsLine(s.dc);
  const cycles = regs.match(/cycles=(\d+)/)[1];
  assert.equal(regs, regsOf(korsim(dir, ['--regs', '--cycles', cycles, 'hexdump.s19']).stdout));
  // Each step one instruction: korsim's trace has the 301st begin at those cycles.
  const trace = korsim(dir, ['--trace', '--cycles', '100000', 'hexdump.s19']).stderr.split('\n');
  assert.equal(trace[300].trim().split(/ +/)[0], cycles);
  // The object file's listing beside it gives the frames their sources.
  assert.match((await frames(s.dc))[0], /^\w+ (board|hexdump)\.asm:\d+$/);
});

// The page's endings, and those of korsim's options the page has not.
const MORE_ENDINGS = [
  { what: 'the cycles of --cycles', args: ['--cycles', '1000'], source: 'START\tinca\n\tbra\tSTART' },
  { what: 'an address of --until', args: ['--until', 'THERE'], source: 'START\tnop\nTHERE\tnop\n\tbra\tSTART' },
];

test('every kind of end, as korsim ends: the stop line, the exit status, the output and the registers', async (t) => {
  const dir = workdir();
  for (const e of [...ENDINGS, ...MORE_ENDINGS]) {
    if (e.host) e.args = ['--host'];
    if (e.start) e.args = ['--start', e.start];
    writeFileSync(path.join(dir, 'end.asm'), endingSource(e));
    korlin(dir, ['end']);
    const want = korsim(dir, ['--listing', 'end.lst', ...(e.args || []), '--regs', 'end.s19']);
    const s = await open(t);
    await launch(s, { program: 'end.s19', args: e.args || [], cwd: dir });
    assert.equal(await s.next(), null, e.what);
    assert.equal(s.out.stderr, want.stderr, e.what);
    assert.equal(s.exit, want.status, e.what);
    assert.equal(s.out.stdout, want.stdout.slice(0, want.stdout.indexOf('PC=')), e.what);
    assert.equal(await regsLine(s.dc), regsOf(want.stdout), e.what);
  }
});

test("--regs and --dump among the options print at the end, as korsim's do", async (t) => {
  const dir = workdir();
  korlin(dir, ['memtest']);
  const args = ['--regs', '--dump', 'ERRORS:2'];
  const want = korsim(dir, ['--listing', 'memtest.lst', ...args, 'memtest.s19']);
  const s = await open(t);
  await launch(s, { program: 'memtest.s19', args, cwd: dir });
  assert.equal(await s.next(), null);
  assert.equal(s.out.stdout, want.stdout);
  assert.equal(s.out.stderr, want.stderr);
});

test('a program that never ends is paused within 50 ms', async (t) => {
  const dir = workdir();
  writeFileSync(path.join(dir, 'spin.asm'), SPIN);
  const s = await open(t);
  await launch(s, { program: 'spin.asm', cwd: dir });
  await new Promise((r) => setTimeout(r, 300));
  const t0 = performance.now();
  await s.dc.pauseRequest({ threadId: 1 });
  const stop = await s.next();
  const ms = performance.now() - t0;
  assert.equal(stop.body.reason, 'pause');
  assert.ok(ms < 50, `paused after ${ms} ms`);
  assert.ok(Number((await regsLine(s.dc)).match(/cycles=(\d+)/)[1]) > 1e6);
});

test('the adapter ends when its client goes away, a program running', async (t) => {
  const dir = workdir();
  writeFileSync(path.join(dir, 'spin.asm'), SPIN);
  const p = spawn(KORSIM, ['--dap'], { cwd: dir, stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => p.kill());
  p.stdout.resume();
  let seq = 0;
  const send = (command, args) => {
    const body = JSON.stringify({ seq: ++seq, type: 'request', command, arguments: args });
    p.stdin.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
  };
  send('initialize', { adapterID: 'korsim' });
  send('launch', { program: 'spin.asm', cwd: host(dir) });
  send('configurationDone', {});
  await new Promise((r) => setTimeout(r, 200));
  const ended = new Promise((r) => p.on('exit', (code) => r(code)));
  const t0 = performance.now();
  p.stdin.end();
  const code = await Promise.race([ended, new Promise((r) => setTimeout(() => r('still running'), 2000))]);
  assert.equal(code, 0);
  assert.ok(performance.now() - t0 < 1000);
});

test('breakpoints by line (moved to code), address and label, with conditions, hit counts and log points', async (t) => {
  const dir = workdir();
  const sum = path.join(dir, 'sum.asm');
  writeFileSync(sum, sumProgram());
  const s = await open(t);
  let lines;
  await launch(s, { program: 'sum.asm', args: ['--start', 'START'], cwd: dir }, async () => {
    // Line 1 is a comment: the breakpoint moves to START's line. LOOP's line logs B.
    const r = await s.dc.setBreakpointsRequest({
      source: { path: host(sum) },
      breakpoints: [{ line: 1 }, { line: lineOf(sum, 'LOOP'), logMessage: 'B={B}' }],
    });
    lines = r.body.breakpoints;
    const ins = await s.dc.customRequest('setInstructionBreakpoints', {
      breakpoints: [{ instructionReference: 'LOOP', condition: 'B=$05' }, { instructionReference: '$C00B' }],
    });
    assert.deepEqual(ins.body.breakpoints.map((b) => b.verified), [true, true]);
    const fn = await s.dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'DONE', hitCondition: '1' }, { name: 'NOWHERE' }] });
    assert.deepEqual(fn.body.breakpoints.map((b) => b.verified), [true, false]);
    assert.match(fn.body.breakpoints[1].message, /NOWHERE/);
  });
  assert.equal(lines[0].line, lineOf(sum, 'START'));
  assert.match(lines[0].message, new RegExp(`moved to line ${lineOf(sum, 'START')}`));
  const reasons = [];
  for (let stop; (stop = await s.next()); ) {
    reasons.push(`${stop.body.reason} B=${await evaluate(s.dc, 'B')}`);
    await s.dc.continueRequest({ threadId: 1 });
  }
  assert.deepEqual(reasons, [
    'breakpoint B=$00 (0)', 'instruction breakpoint B=$05 (5)', 'instruction breakpoint B=$00 (0)', 'function breakpoint B=$00 (0)',
  ]);
  assert.equal(s.out.console, [10, 9, 8, 7, 6, 5, 4, 3, 2, 1].map((b) => `B=$${b.toString(16).toUpperCase().padStart(2, '0')} (${b})\n`).join(''));
});

test('inspection: memory read and written, disassembly with source lines, registers and flags set, hover', async (t) => {
  const dir = workdir();
  const sum = path.join(dir, 'sum.asm');
  writeFileSync(sum, sumProgram());
  const s = await open(t);
  await launch(s, { program: 'sum.asm', args: ['--start', 'START'], cwd: dir, stopOnEntry: true });
  await s.next();
  const mem = await s.dc.customRequest('readMemory', { memoryReference: 'TABLE', count: 10 });
  assert.deepEqual([...Buffer.from(mem.body.data, 'base64')], [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  await s.dc.customRequest('writeMemory', { memoryReference: 'TABLE', data: Buffer.from([100]).toString('base64') });
  const dis = (await s.dc.disassembleRequest({ memoryReference: 'LOOP', instructionOffset: -1, instructionCount: 3 })).body.instructions;
  assert.deepEqual(dis.map((i) => `${i.address} ${i.instruction} ${i.line}`), [
    `0xC005 clra ${lineOf(sum, 'LOOP') - 1}`, `0xC006 adda ,x+ ${lineOf(sum, 'LOOP')}`,
    `0xC008 decb ${lineOf(sum, 'LOOP') + 1}`,
  ]);
  assert.equal(dis[1].symbol, 'LOOP');
  // At LOOP, A starts at 1 and B counts 3 bytes, the first of them now 100: 1+100+2+3.
  await s.dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'LOOP' }] });
  await s.dc.continueRequest({ threadId: 1 });
  await s.next();
  await s.dc.setVariableRequest({ variablesReference: 1, name: 'A', value: '$01' });
  await s.dc.setVariableRequest({ variablesReference: 1, name: 'B', value: '3' });
  await s.dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'DONE' }] });
  await s.dc.continueRequest({ threadId: 1 });
  await s.next();
  assert.equal(await evaluate(s.dc, 'A'), '$6A (106)');
  const cc = (await s.dc.variablesRequest({ variablesReference: 1 })).body.variables.find((v) => v.name === 'CC');
  await s.dc.setVariableRequest({ variablesReference: cc.variablesReference, name: 'C', value: '1' });
  assert.equal(await evaluate(s.dc, 'C'), '$01 (1)');
  const hover = (await s.dc.evaluateRequest({ expression: 'TABLE', context: 'hover' })).body;
  assert.equal(hover.result, '$C00F, [TABLE] = $64');
  assert.equal(hover.memoryReference, '0xC00F');
  await assert.rejects(s.dc.evaluateRequest({ expression: 'NOWHERE+1', context: 'watch' }), /'NOWHERE' is neither a register nor a label/);
  await assert.rejects(s.dc.customRequest('frobnicate'), /'frobnicate' is not a request of this adapter/);
});

test("korlin's errors are shown as korlin prints them, beside their lines, and nothing runs", async (t) => {
  const dir = workdir();
  writeFileSync(path.join(dir, 'bad.asm'), '\torg\t$C000\nSTART\tlda\tNOWHERE\n\tbra\tSTART\n');
  const s = await open(t);
  const lines = [];
  s.dc.on('output', (e) => lines.push(e.body));
  await s.dc.initializeRequest({ adapterID: 'korsim' });
  await assert.rejects(s.dc.launchRequest({ program: 'bad.asm', cwd: host(dir) }), /korlin found 1 error: the program is not run/);
  const err = lines.find((l) => l.output.startsWith('Line 2:error '));
  assert.equal(err.output, 'Line 2:error Undefined label\n');
  assert.equal(unhost(err.source.path), path.join(dir, 'bad.asm'));
  assert.equal(err.line, 2);
  assert.match(s.out.stderr, /Total errors=1/);
});

// A program that answers each key at once with its code: "<61>" for a.
const KEYS = `ACIA	equ	$E000
ACIAD	equ	ACIA+1
	org	$C000
START	lds	#$0400
KEYS	lda	ACIA
	bita	#$01
	beq	KEYS
	ldb	ACIAD
	lda	#'<
	bsr	PUT
	tfr	b,a
	lsra
	lsra
	lsra
	lsra
	bsr	HEX
	tfr	b,a
	anda	#$0F
	bsr	HEX
	lda	#'>
	bsr	PUT
	bra	KEYS
HEX	adda	#'0
	cmpa	#'9
	bls	PUT
	adda	#7
PUT	pshs	b
PUT1	ldb	ACIA
	bitb	#$02
	beq	PUT1
	sta	ACIAD
	puls	b
	rts
	org	$FFFE
	fdb	START
`;

// Waits until test() holds, for up to 10 seconds.
async function until(what, test) {
  for (let i = 0; i < 500 && !test(); ++i) await new Promise((r) => setTimeout(r, 20));
  assert.ok(test(), `timed out: ${what}`);
}

// The command of a runInTerminal request m started as a terminal starts it: in a pseudo-terminal
// (Python's pty), its keys written to term.stdin, what it shows gathered in out.shown. Ended with
// the test t.
function ptyterminal(t, m) {
  const out = { shown: '' };
  out.term = spawn(process.env.PYTHON, ['-c', 'import pty, sys; pty.spawn(sys.argv[1:])', ...m.arguments.args],
                   { cwd: m.arguments.cwd, stdio: ['pipe', 'pipe', 'inherit'] });
  out.term.stdout.on('data', (d) => (out.shown += d.toString('latin1')));
  t.after(() => out.term.kill());
  return out;
}

test('the integrated terminal: runInTerminal starts korsim --dap-terminal, each key reaches the program at once, without echo, Enter as CR', { skip: DAP_DRIVE ? 'Windows: the next test' : false }, async (t) => {
  const dir = workdir();
  writeFileSync(path.join(dir, 'keys.asm'), KEYS);
  const s = await open(t);
  let pty, term, folder;
  s.onrequest = (m, answer) => {
    assert.equal(m.command, 'runInTerminal');
    assert.equal(m.arguments.kind, 'integrated');
    assert.equal(m.arguments.cwd, dir);
    assert.deepEqual(m.arguments.args.slice(1, 2), ['--dap-terminal']);
    // The socket's folder is the user's alone.
    folder = path.dirname(m.arguments.args[2]);
    const st = statSync(folder);
    assert.equal(st.mode & 0o777, 0o700);
    assert.equal(st.uid, process.getuid());
    pty = ptyterminal(t, m);
    term = pty.term;
    answer(true, { processId: term.pid });
  };
  await launch(s, { program: 'keys.asm', cwd: dir, console: 'integratedTerminal' }, async () => {}, { supportsRunInTerminalRequest: true });
  assert.equal(s.requests.length, 1);
  // Once connected, the socket and its folder are gone: nothing else can connect.
  assert.ok(!existsSync(folder), `${folder} is still there`);
  for (const [keys, answer] of [['a', '<61>'], ['\r', '<0D>'], ['xy', '<78><79>'], ['\x1b', '<1B>']]) {
    const before = pty.shown.length;
    term.stdin.write(keys);
    await until(`the answer ${answer} to ${JSON.stringify(keys)}`, () => pty.shown.length >= before + answer.length);
    await new Promise((r) => setTimeout(r, 50));  // nothing more comes (no echo)
    assert.equal(pty.shown.slice(before), answer, `keys ${JSON.stringify(keys)}`);
  }
  assert.equal(s.out.stdout, '');  // the program's bytes went to the terminal only
  // The adapter gone, the terminal program ends.
  const ended = new Promise((r) => term.on('exit', r));
  await s.dc.disconnectRequest({});
  s.disconnected = true;
  await Promise.race([ended, new Promise((_, no) => setTimeout(() => no(new Error('the terminal program still runs')), 5000))]);
});

test('a program that ends at once: all its bytes reach the terminal before the adapter closes it', { skip: DAP_DRIVE ? 'Windows: no terminal' : false }, async (t) => {
  // 300,000 bytes, sent within the first milliseconds of the run to a terminal that shows none of
  // them until the client has asked the adapter to end: most are still the adapter's then.
  const dir = workdir();
  writeFileSync(path.join(dir, 'flood.asm'), `ACIA\tequ\t$E000
\torg\t$C000
START\tldx\t#60000
LOOP\tldb\t#5
CHAR\tlda\tACIA
\tbita\t#$02
\tbeq\tCHAR
\tlda\t#'A
\tsta\tACIA+1
\tdecb
\tbne\tCHAR
\tleax\t-1,x
\tbne\tLOOP
\tswi
\torg\t$FFFE
\tfdb\tSTART
`);
  const s = await open(t);
  let pty;
  s.onrequest = (m, answer) => {
    pty = ptyterminal(t, m);
    pty.term.stdout.pause();
    answer(true, { processId: pty.term.pid });
  };
  await launch(s, { program: 'flood.asm', cwd: dir, console: 'integratedTerminal' }, async () => {}, { supportsRunInTerminalRequest: true });
  assert.equal(await s.next(), null);
  const ended = new Promise((r) => pty.term.on('exit', r));
  const disconnected = s.dc.disconnectRequest({});
  s.disconnected = true;
  pty.term.stdout.resume();
  await disconnected;
  await ended;
  assert.equal(pty.shown.replace(/[^A]/g, '').length, 300000);
});

test('without a terminal from the client, the debug console is the program\'s terminal, and says why', async (t) => {
  const dir = workdir();
  writeFileSync(path.join(dir, 'keys.asm'), KEYS);
  const cases = [
    { what: 'a client without runInTerminal', client: {}, why: /the client cannot start a terminal/ },
    DAP_DRIVE
      ? { what: 'Windows', client: { supportsRunInTerminalRequest: true }, why: /no terminal of its own on Windows/ }
      : { what: 'a client whose terminal fails', client: { supportsRunInTerminalRequest: true }, refuse: true, why: /the terminal could not be started \(no terminal here\)/ },
  ];
  for (const c of cases) {
    const s = await open(t);
    s.onrequest = (m, answer) => answer(false, undefined, 'no terminal here');
    await launch(s, { program: 'keys.asm', cwd: dir, console: 'integratedTerminal' }, async () => {}, c.client);
    assert.equal(s.requests.length, c.refuse ? 1 : 0, c.what);
    assert.match(s.out.console, c.why, c.what);
    assert.match(s.out.console, /the program's terminal is the debug console/, c.what);
    await s.dc.evaluateRequest({ expression: 'ab', context: 'repl' });
    await until('the answer in the output', () => s.out.stdout === '<61><62><0D>');
  }
});
