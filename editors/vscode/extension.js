// The VS Code side of korlin: starts korlin-lsp (the program the setting korlin.server.path
// names) for the korlin documents and restarts it when the setting changes.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

async function start() {
  const command = vscode.workspace.getConfiguration('korlin').get('server.path') || 'korlin-lsp';
  client = new LanguageClient('korlin', 'korlin', { command }, {
    documentSelector: [{ scheme: 'file', language: 'korlin' }],
    synchronize: { fileEvents: vscode.workspace.createFileSystemWatcher('**/korlin.programs') },
  });
  await client.start();
}

async function activate(context) {
  context.subscriptions.push(vscode.workspace.onDidChangeConfiguration(async (e) => {
    if (!e.affectsConfiguration('korlin.server.path')) return;
    if (client) await client.stop();
    await start();
  }));
  await start();
}

async function deactivate() {
  if (client) await client.stop();
}

module.exports = { activate, deactivate };
