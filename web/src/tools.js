// korlin and dravel in the page: the WebAssembly module (tools.js, tools.wasm beside the page)
// and one run of both over the page's files; korsim's machine of the same module.
import { requireEntries, setFormats } from './formats.js';
import { machine } from './machine.js';

const WORK = '/work'; // the sources and what the programs write
const CONSOLE = '/console'; // the console text of each run
// The module's entry points of the runs.
const ENTRIES = ['_webkorlin', '_webdravel', '_webobject', '_webimage'];

// Loads the module; resolves to an object whose assemble(files) runs the programs and whose
// machine is the debugger's (see machine.js).
export async function loadTools() {
  const m = await globalThis.createTools();
  requireEntries(m, ENTRIES);
  setFormats(m);
  m.FS.mkdir(CONSOLE);

  // Runs one program with its arguments; gives its exit status and console text.
  const run = (fn, args) => {
    const con = `${CONSOLE}/${fn}.txt`;
    const status = m.ccall(fn, 'number', ['string', 'string'], [args.join('\n'), con]);
    return { status, console: m.FS.readFile(con, { encoding: 'utf8' }) };
  };
  const read = (name) => (name && m.FS.analyzePath(name).exists ? m.FS.readFile(name) : null);

  // Assembles the files ([{ name, bytes }], in command-line order) as `korlin NAME...`, then
  // converts the object file as `dravel NAME.s19`. Gives each console and status, the outputs
  // as { name, bytes } (null when not written) and the milliseconds each program took.
  function assemble(files) {
    if (m.FS.analyzePath(WORK).exists) {
      for (const f of m.FS.readdir(WORK)) if (f !== '.' && f !== '..') m.FS.unlink(`${WORK}/${f}`);
    } else {
      m.FS.mkdir(WORK);
    }
    m.FS.chdir(WORK);
    for (const f of files) m.FS.writeFile(f.name, f.bytes);
    const names = files.map((f) => f.name);

    let t = performance.now();
    const korlin = run('webkorlin', names);
    korlin.ms = performance.now() - t;
    const objName = m.UTF8ToString(m._webobject());
    const object = read(objName);
    // The listing is the other file korlin wrote.
    const lstName = m.FS.readdir(WORK).find((f) => f !== '.' && f !== '..' && f !== objName && !names.includes(f));
    const out = {
      korlin,
      listing: lstName ? { name: lstName, bytes: read(lstName) } : null,
      object: object ? { name: objName, bytes: object } : null,
      dravel: null,
      image: null,
    };
    if (object) {
      t = performance.now();
      out.dravel = run('webdravel', [objName]);
      out.dravel.ms = performance.now() - t;
      const imgName = m.UTF8ToString(m._webimage());
      const image = read(imgName);
      if (image) out.image = { name: imgName, bytes: image };
    }
    return out;
  }
  return { assemble, machine: machine(m) };
}
