# The shipped example programs: each entry is one program, its files (examples/NAME.asm) in the
# order korlin takes them. The tests run each through both programs; the page offers each in its
# examples menu, the first one being the page's starting work.
set(KORLIN_EXAMPLE_SETS "hello" "memtest" "irqcount" "hexdump board" "messages board")
