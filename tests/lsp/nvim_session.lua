-- Neovim as the client of korlin-lsp: opens hexdump.asm and board.asm of one program, puts an
-- error into board.asm (unsaved), waits for the diagnostics, then asks for the definition of a
-- label that hexdump.asm uses and board.asm defines. Writes what it saw to $OUT, one item a line,
-- and leaves with status 0 when every check holds.
local dir, out = os.getenv('DIR'), io.open(os.getenv('OUT'), 'w')
local failed = false
local function say(s) out:write(s .. '\n') out:flush() end
local function check(ok, what)
  if not ok then failed = true say('FAILED: ' .. what) end
end
local function finish()
  out:close()
  vim.cmd(failed and 'cquit 1' or 'qall!')
end
vim.o.hidden = true

local client = vim.lsp.start_client({ name = 'korlin', cmd = { os.getenv('KORLIN_LSP') }, root_dir = dir })
check(client ~= nil, 'the server starts')
vim.cmd('edit ' .. dir .. '/hexdump.asm')
local hex = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(hex, client)
vim.cmd('edit ' .. dir .. '/board.asm')
local board = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(board, client)
vim.wait(10000, function() return vim.lsp.get_client_by_id(client).initialized end, 20)

-- Line 26 of board.asm, "\tbitb\t#TDRE", now names a label that does not exist.
vim.api.nvim_buf_set_lines(board, 25, 26, false, { '\tbitb\t#TDRX' })
check(vim.wait(10000, function() return #vim.diagnostic.get(board) > 0 end, 20), 'diagnostics for board.asm')
for _, buf in ipairs({ hex, board }) do
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    say(string.format('diagnostic %s:%d:%d-%d: %s', vim.fn.fnamemodify(vim.api.nvim_buf_get_name(buf), ':t'),
      d.lnum + 1, d.col + 1, d.end_col + 1, d.message))
  end
end
local d = vim.diagnostic.get(board)[1] or {}
check(#vim.diagnostic.get(board) == 1 and d.lnum == 25 and d.col == 7 and d.end_col == 11
  and d.message == 'Undefined label', 'one diagnostic, on TDRX in line 26 of board.asm')
check(#vim.diagnostic.get(hex) == 0, 'no diagnostic in hexdump.asm')

-- hexdump.asm line 26 is "\tjsr\tACINIT": the definition is line 16 of board.asm.
local line = vim.api.nvim_buf_get_lines(hex, 25, 26, false)[1]
check(line:find('ACINIT') ~= nil, 'hexdump.asm line 26 uses ACINIT')
local res = vim.lsp.buf_request_sync(hex, 'textDocument/definition',
  { textDocument = { uri = vim.uri_from_bufnr(hex) }, position = { line = 25, character = line:find('ACINIT') } }, 10000)
local loc = res and res[client] and res[client].result
if loc and loc[1] then loc = loc[1] end
check(loc ~= nil, 'an answer to definition')
if loc then
  say(string.format('definition %s:%d:%d', vim.fn.fnamemodify(vim.uri_to_fname(loc.uri), ':t'),
    loc.range.start.line + 1, loc.range.start.character + 1))
  check(vim.uri_to_fname(loc.uri) == dir .. '/board.asm' and loc.range.start.line == 15, 'the jump into board.asm line 16')
end
vim.lsp.stop_client(client)
finish()
