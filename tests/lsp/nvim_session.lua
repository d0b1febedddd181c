-- Neovim as the client of korlin-lsp, started by the set-up of README.md (loaded as the user's
-- init.lua): opens hexdump.asm and board.asm of one program, puts an error into board.asm
-- (unsaved), waits for the diagnostics, asks for the definition of a label that hexdump.asm uses
-- and board.asm defines, then opens a .a09 source in a folder below them. Writes what it saw to
-- $OUT, one item a line, and leaves with status 0 when every check holds.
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
-- The one client attached to buffer buf, once it is up.
local function clientof(buf)
  local found
  vim.wait(10000, function()
    for _, c in pairs(vim.lsp.buf_get_clients(buf)) do
      if c.initialized then found = c return true end
    end
  end, 20)
  return found
end

vim.cmd('edit ' .. dir .. '/hexdump.asm')
local hex = vim.api.nvim_get_current_buf()
vim.cmd('edit ' .. dir .. '/board.asm')
local board = vim.api.nvim_get_current_buf()
local client = clientof(board)
check(client ~= nil and client.name == 'korlin', 'the set-up starts korlin-lsp for board.asm')
if not client then return finish() end
check(client.config.root_dir == dir, 'the root is the folder of korlin.programs: ' .. tostring(client.config.root_dir))
check((clientof(hex) or {}).id == client.id, 'hexdump.asm has the same client')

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
local loc = res and res[client.id] and res[client.id].result
if loc and loc[1] then loc = loc[1] end
check(loc ~= nil, 'an answer to definition')
if loc then
  say(string.format('definition %s:%d:%d', vim.fn.fnamemodify(vim.uri_to_fname(loc.uri), ':t'),
    loc.range.start.line + 1, loc.range.start.character + 1))
  check(vim.uri_to_fname(loc.uri) == dir .. '/board.asm' and loc.range.start.line == 15, 'the jump into board.asm line 16')
end

-- A .a09 source in a folder without korlin.programs, below the one that has it: an assembly
-- source, served by the same client, with its own diagnostics.
vim.cmd('edit ' .. dir .. '/sub/lone.a09')
local lone = vim.api.nvim_get_current_buf()
say('filetype of sub/lone.a09: ' .. vim.bo[lone].filetype)
check(vim.bo[lone].filetype == 'asm', 'a .a09 file is an assembly source')
check((clientof(lone) or {}).id == client.id, 'sub/lone.a09 has the client of the folder above')
check(vim.wait(10000, function() return #vim.diagnostic.get(lone) > 0 end, 20), 'diagnostics for sub/lone.a09')
say('diagnostic lone.a09: ' .. ((vim.diagnostic.get(lone)[1] or {}).message or 'none'))
vim.lsp.stop_client(client.id)
finish()
