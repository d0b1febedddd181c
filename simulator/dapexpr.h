// The debugger's expressions: breakpoint conditions (A=$0D, [COUNT]>3), log messages, hit counts,
// and what the editor asks to evaluate or sets (A, X, a label, [LABEL], $C000, [$C000].w), over the
// core's registers, the listing's labels and memory as it stands.
#pragma once

#include <cstdint>
#include <string>

namespace korsimdap {

// Widths of a value: a number written as it is, a byte, a word, or a truth.
enum : uint8_t { W_NUMBER, W_BYTE, W_WORD, W_TRUTH };

struct value {
  bool ok = false;
  int64_t v = 0;
  uint8_t width = W_NUMBER;  // W_ code
  bool label = false;        // a label alone: an address
  std::string error;         // why not ok
};

// Evaluates text, C's precedence among the operators:
//   terms      12 (decimal), $0D or 0x0D (hexadecimal), %1010 (binary), 'A (a character),
//              the registers A B D X Y U S PC DP CC (any case), the listing's labels (korlin's
//              symbols: 8 significant characters, any case), the flags E F H I N Z V C by their
//              letters where no label has the name, ( e ), [e] the byte at e, [e].w the word at e
//   unary      - ~ !
//   binary     * / %, + -, << >>, & ^ |, = == != <> < <= > >= (a truth), && ||
// Values are 16-bit addresses and data computed without overflow in 64 bits; memory is read from
// the array (a device register's byte is the memory beneath, the device untouched). Division by
// zero, an unknown name or a malformed text give !ok with the reason.
value evaluate(const std::string &text);

// The value shown for v: "$0D (13)" for a byte, "$C038 (49208)" for a word or number, "true" or
// "false" for a truth.
std::string shown(const value &v);

// A log message with each {expression} replaced by its value shown ({{ and }} stand for braces);
// an expression that cannot be evaluated shows its reason in braces.
std::string interpolate(const std::string &message);

// A hit condition: N (the Nth hit and every later one), >N, >=N, =N or ==N, <N, <=N, %N (every
// Nth). hitsatisfied says whether hit number hits passes it; hitvalid whether the text is one.
bool hitvalid(const std::string &cond);
bool hitsatisfied(const std::string &cond, uint64_t hits);

}  // namespace korsimdap
