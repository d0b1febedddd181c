#!/usr/bin/python3
# The disassembler against Capstone (Debian's python3-capstone), instruction by instruction: for
# every opcode of the three pages and every byte after it, as korsim_disdump prints them, both
# must agree on whether the instruction is defined, on its length, its mnemonic (korlin's first
# spelling of an alias against Capstone's) and its operand: the same registers and punctuation,
# the same numbers (Capstone writes immediates and offsets in signed decimal, korlin's syntax in
# hexadecimal, with < and > where a form is forced).
#
#   capstone_check.py DISDUMP
# Exit status 0 when all agree, 1 with the differences listed, 77 when Capstone is missing.
import re
import subprocess
import sys

try:
    import capstone
except ImportError:
    print("python3-capstone is not installed")
    sys.exit(77)

# Aliases: korlin's table lists asl before lsl, Capstone prints lsl.
ALIAS = {"lsl": "asl", "lsla": "asla", "lslb": "aslb"}
ADDR = 0x1000
TOKEN = re.compile(r"\$[0-9a-fA-F]+|-?\d+|[a-z]+|[\[\],#+\-]")


def tokens(text):
    """The operand as tokens, numbers as values modulo 65536."""
    out = []
    for t in TOKEN.findall(text.replace("<", "").replace(">", "").replace(" ", "").lower()):
        if t.startswith("$"):
            out.append(("n", int(t[1:], 16) & 0xFFFF))
        elif re.fullmatch(r"-?\d+", t):
            out.append(("n", int(t) & 0xFFFF))
        else:
            out.append(("s", t))
    return out


def same_operand(ours, theirs, immediate8):
    a, b = tokens(ours), tokens(theirs)
    if len(a) != len(b):
        return False
    for x, y in zip(a, b):
        if x[0] != y[0]:
            return False
        if x[0] == "n" and x[1] != y[1] and not (immediate8 and (x[1] ^ y[1]) & 0xFF == 0):
            return False
        if x[0] == "s" and x[1] != y[1]:
            return False
    return True


def theirs_operand(ins):
    """Capstone's operand text. Its printing of a pc-relative form shows the address after the
    instruction without the offset for 8-bit offsets (Capstone 4), so the target is computed from
    the decoded offset, as it is for 16-bit ones."""
    if "pcr" not in ins.op_str:
        return ins.op_str
    for op in ins.operands:
        if op.type == capstone.m680x.M680X_OP_INDEXED:
            target = (ins.address + ins.size + op.idx.offset) & 0xFFFF
            return re.sub(r"\$[0-9a-fA-F]+", f"${target:04x}", ins.op_str, count=1)
    return ins.op_str


def main():
    md = capstone.Cs(capstone.CS_ARCH_M680X, capstone.CS_MODE_M680X_6809)
    md.detail = True
    dump = subprocess.run([sys.argv[1]], capture_output=True, text=True, check=True).stdout
    bad, n = [], 0
    for line in dump.splitlines():
        hexbytes, length, text = line.split("\t")
        code = bytes.fromhex(hexbytes)
        length = int(length)
        ins = next(md.disasm(code + b"\x12\x34\x56\x78", ADDR), None)
        n += 1
        theirs_defined = ins is not None and ins.mnemonic != "fcb"
        if (length != 0) != theirs_defined:
            bad.append(f"{hexbytes}: korsim {text!r}, Capstone {ins.mnemonic} {ins.op_str}")
            continue
        if not length:
            continue
        mnem, _, operand = text.partition(" ")
        theirs = ALIAS.get(ins.mnemonic, ins.mnemonic)
        immediate8 = operand.startswith("#") and len(operand) <= 4
        op = theirs_operand(ins)
        if ins.size != length or mnem != theirs or not same_operand(operand, op, immediate8):
            bad.append(f"{hexbytes}: korsim {length} {text!r}, Capstone {ins.size} {ins.mnemonic} {op}")
    for b in bad[:60]:
        print(b)
    print(f"{n} instructions compared, {len(bad)} differ")
    return 1 if bad else 0


sys.exit(main())
