// A stand-in for the editor's module "vscode", enough for the extension and its language client to
// run in plain node: the settings, the configuration-change event, commands, the messages shown,
// positions and ranges, the active editor, the debug configuration providers and adapter
// factories registered, and the adapter executables they give are real; every other member of the
// API is a no-op that returns another such no-op (callable, constructible, iterable as empty, and
// thenable as nothing).
//
//   const stub = require('./vscode_stub.js'); stub.install();   // before the extension is loaded
const Module = require('module');

// The no-op for a member of the API that the test does not look at.
function noop() {
  const f = function () { return noop(); };
  return new Proxy(f, {
    get(target, key) {
      if (key === Symbol.iterator) return function* () {};
      if (key === Symbol.toPrimitive) return () => '';
      if (key === 'then') return undefined;  // not a promise: await gives it back at once
      return noop();
    },
    apply() { return noop(); },
    construct() { return noop(); },
  });
}

// A namespace of the API: the members given, every other one a no-op.
function namespace(members) {
  return new Proxy(members, { get: (m, key) => (key in m ? m[key] : noop()) });
}

class Position {
  constructor(line, character) { this.line = line; this.character = character; }
}
class Range {
  constructor(a, b, c, d) {
    if (a instanceof Position) { this.start = a; this.end = b; } else { this.start = new Position(a, b); this.end = new Position(c, d); }
  }
}

// A debug adapter run as a program with arguments.
class DebugAdapterExecutable {
  constructor(command, args, options) { this.command = command; this.args = args; this.options = options; }
}

const settings = {};        // "section.key" -> value
const debugs = { providers: {}, factories: {} };  // registered for each debug type
const editor = { active: undefined };  // window.activeTextEditor
const configListeners = [];
const commands = {};        // registered commands, by name
const messages = [];        // every message shown: { kind, text }

function message(kind) {
  return (text) => {
    messages.push({ kind, text });
    return Promise.resolve(undefined);  // dismissed
  };
}

const vscode = namespace({
  version: '1.82.0',
  Position,
  Range,
  workspace: namespace({
    getConfiguration(section) {
      return namespace({
        // A setting, or a section as an object of the settings under it, as the editor gives them.
        get(key, fallback) {
          const k = section ? `${section}.${key}` : key;
          if (k in settings) return settings[k];
          const under = Object.keys(settings).filter((s) => s.startsWith(k + '.'));
          if (under.length === 0) return fallback;
          const o = {};
          for (const s of under) {
            const steps = s.slice(k.length + 1).split('.');
            let at = o;
            for (const step of steps.slice(0, -1)) at = at[step] = at[step] || {};
            at[steps.at(-1)] = settings[s];
          }
          return o;
        },
      });
    },
    onDidChangeConfiguration(listener) {
      configListeners.push(listener);
      return { dispose() {} };
    },
    workspaceFolders: undefined,
    textDocuments: [],
  }),
  window: namespace({
    get activeTextEditor() { return editor.active; },
    showErrorMessage: message('error'),
    showWarningMessage: message('warning'),
    showInformationMessage: message('information'),
  }),
  DebugAdapterExecutable,
  debug: namespace({
    registerDebugConfigurationProvider(type, provider) { debugs.providers[type] = provider; return { dispose() {} }; },
    registerDebugAdapterDescriptorFactory(type, factory) { debugs.factories[type] = factory; return { dispose() {} }; },
  }),
  commands: namespace({
    registerCommand(name, fn) { commands[name] = fn; return { dispose() {} }; },
    registerTextEditorCommand(name, fn) { commands[name] = fn; return { dispose() {} }; },
    executeCommand() { return Promise.resolve(undefined); },
  }),
});

// Makes require('vscode') give the stand-in, from every module loaded after.
function install() {
  const load = Module._load;
  Module._load = function (request, ...rest) {
    return request === 'vscode' ? vscode : load.call(this, request, ...rest);
  };
}

// Sets setting key ("section.key") and tells the listeners, as the editor does when the user
// changes it.
function setsetting(key, value) {
  settings[key] = value;
  const event = { affectsConfiguration: (s) => key === s || key.startsWith(s + '.') };
  for (const l of configListeners) l(event);
}

module.exports = { install, settings, setsetting, commands, messages, debugs, editor, noop, Position, Range, DebugAdapterExecutable };
