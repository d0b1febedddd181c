// What the core and the run rules keep for a debugger, on programs korlin assembles: the call
// stack as instructions enter and leave routines (calls, interrupts, software interrupts, a
// routine that drops its return address, a stack that wraps, more frames than are kept), the
// stop when a return leaves the frames a step out waits for, and watched bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "asmrun.h"
#include "board.h"
#include "cpu.h"
#include "machine.h"

using namespace korsim;

namespace {

std::map<std::string, uint16_t> labels;  // the program's, from its listing
std::string sent;

void transmit(uint8_t v) { sent.push_back(char(v)); }

// Assembles src and loads it on the default board (host: the host-call board), started with the
// call stack kept.
void boot(const std::string &src, bool host = false) {
  const asmrun r = runsource(src);
  ASSERT_EQ(r.status, 0) << r.console;
  labels = r.symbols;
  host ? boardhost() : boarddefault();
  ASSERT_EQ(boardmap(), nullptr);
  watchclear();
  machineclear();
  loadfile();
  for (const srecord &rec : r.records)
    for (size_t i = 0; i < rec.data.size(); ++i) place(uint16_t(rec.addr + i), rec.data[i]);
  runstart(host);
  std::memset(breakmap, 0, sizeof breakmap);
  board.transmit = transmit;
  sent.clear();
  cpu.track = true;
}

// Runs as a front end does until something stops the run, cycles at most.
int run(uint64_t cycles = 1000000) {
  int r = RUN_ON;
  const uint64_t end = cpu.cycles + cycles;
  while (r == RUN_ON && cpu.cycles < end) r = runevent(runslice(end), end);
  return r;
}

// Steps until pc is at the label, n steps at most; false when it never gets there.
bool stepto(const char *label, int n = 10000) {
  for (int i = 0; i < n; ++i) {
    if (cpu.pc == labels.at(label)) return true;
    if (runstep(cpu.cycles + 100000) != RUN_ON) return false;
  }
  return false;
}

const callframe &top() { return calls.frame[(calls.depth - 1) % CALLMAX]; }

}  // namespace

TEST(callstack, callsAndReturnsOfEachKind) {
  // jsr, bsr and lbsr enter; rts, puls pc and a puls of more registers with pc leave.
  boot(R"(	org	$C000
START	lds	#$0400
CALL1	jsr	ONE
BACK	nop
DONE	bra	DONE
ONE	bsr	TWO
RET1	rts
TWO	lbsr	THREE
AFTER3	puls	pc
THREE	pshs	a,b
IN3	puls	a,b,pc
	org	$FFFE
	fdb	START
)");
  struct place {
    const char *at;
    uint32_t depth;
    const char *entry, *from, *ret;  // the innermost frame's; its return address on entry
  } const places[] = {
      {"START", 0, nullptr, nullptr, nullptr},   {"ONE", 1, "ONE", "CALL1", "BACK"},
      {"TWO", 2, "TWO", "ONE", "RET1"},          {"THREE", 3, "THREE", "TWO", "AFTER3"},
      {"IN3", 3, "THREE", "TWO", nullptr},       {"AFTER3", 2, "TWO", "ONE", nullptr},
      {"RET1", 1, "ONE", "CALL1", nullptr},      {"BACK", 0, nullptr, nullptr, nullptr},
  };
  for (const place &p : places) {
    SCOPED_TRACE(p.at);
    ASSERT_TRUE(stepto(p.at));
    EXPECT_EQ(calls.depth, p.depth);
    if (!p.entry) continue;
    EXPECT_EQ(top().entry, labels.at(p.entry));
    EXPECT_EQ(top().from, labels.at(p.from));
    EXPECT_EQ(top().kind, FR_CALL);
    if (p.ret) {
      EXPECT_EQ(top().sp, cpu.s);
      EXPECT_EQ(mem[top().sp] << 8 | mem[uint16_t(top().sp + 1)], labels.at(p.ret));
    }
  }
}

TEST(callstack, interruptsAndSoftwareInterruptsAreFrames) {
  // The PIA's tick interrupts the loop; the IRQ routine calls a routine of its own before rti.
  // An swi through a vector the program loaded enters its routine too.
  boot(R"(	org	$C000
START	lds	#$0400
	lda	#$05
	sta	$E011		CA1 interrupt on
	swi
AFTSWI	andcc	#$EF
LOOP	nop
	bra	LOOP
IRQ	bsr	CLEAR
INIRQ	rti
CLEAR	lda	$E010		clears the flag
	rts
SWIH	nop
	rti
	org	$FFF8
	fdb	IRQ,SWIH
	org	$FFFE
	fdb	START
)");
  ASSERT_TRUE(stepto("SWIH"));
  ASSERT_EQ(calls.depth, 1u);
  EXPECT_EQ(top().kind, FR_SWI);
  EXPECT_EQ(top().entry, labels.at("SWIH"));
  EXPECT_EQ(top().sp, cpu.s);  // the entire state stacked above it
  ASSERT_TRUE(stepto("AFTSWI"));
  EXPECT_EQ(calls.depth, 0u);
  ASSERT_TRUE(stepto("CLEAR", 100000));
  ASSERT_EQ(calls.depth, 2u);
  EXPECT_EQ(calls.frame[0].kind, FR_IRQ);
  EXPECT_EQ(calls.frame[0].entry, labels.at("IRQ"));
  EXPECT_TRUE(calls.frame[0].from == labels.at("LOOP") || calls.frame[0].from == labels.at("LOOP") + 1);
  EXPECT_EQ(calls.frame[1].kind, FR_CALL);
  ASSERT_TRUE(stepto("INIRQ"));
  EXPECT_EQ(calls.depth, 1u);
  ASSERT_EQ(runstep(cpu.cycles + 1), RUN_ON);  // the rti
  EXPECT_EQ(calls.depth, 0u);
}

TEST(callstack, aDroppedReturnAddressEndsWithTheNextReturnAround) {
  // INNER drops its return address and jumps to OUTER's rts: both frames end there.
  boot(R"(	org	$C000
START	lds	#$0400
	jsr	OUTER
DONE	bra	DONE
OUTER	jsr	INNER
ORTS	rts
INNER	leas	2,s
	jmp	ORTS
	org	$FFFE
	fdb	START
)");
  ASSERT_TRUE(stepto("ORTS"));
  EXPECT_EQ(calls.depth, 2u);  // INNER's frame is still there: nothing has returned yet
  ASSERT_TRUE(stepto("DONE"));
  EXPECT_EQ(calls.depth, 0u);
}

TEST(callstack, aStackThatWrapsAndMoreFramesThanAreKept) {
  // Host calls: S starts at 0, so the first return address stands at $FFFE; the routine recurses
  // 1100 deep, beyond the frames kept.
  boot(R"(	org	$0100
START	bsr	ONE
	ldx	#1100
	bsr	REC
DONE	sync
ONE	rts
REC	leax	-1,x
	beq	DEEP
	bsr	REC
DEEP	rts
)",
       true);
  ASSERT_TRUE(stepto("ONE"));
  EXPECT_EQ(top().sp, 0xFFFE);
  ASSERT_EQ(runstep(cpu.cycles + 1), RUN_ON);
  EXPECT_EQ(cpu.s, 0x0000);
  EXPECT_EQ(calls.depth, 0u);  // S has passed $FFFE by wrapping to 0
  ASSERT_TRUE(stepto("REC"));
  EXPECT_EQ(top().sp, 0xFFFE);
  ASSERT_TRUE(stepto("DEEP", 100000));
  EXPECT_EQ(calls.depth, 1100u);
  EXPECT_EQ(calls.lost, 1100 - CALLMAX);
  EXPECT_EQ(top().entry, labels.at("REC"));
  ASSERT_TRUE(stepto("DONE", 100000));
  EXPECT_EQ(calls.depth, 0u);
  EXPECT_EQ(calls.lost, 0u);
  EXPECT_EQ(run(), RUN_HOSTEND);
}

TEST(callstack, aReturnOutOfTheFramesWaitedForStopsAfterIt) {
  boot(R"(	org	$C000
START	lds	#$0400
	jsr	ONE
BACK	nop
DONE	bra	DONE
ONE	bsr	TWO
BACK1	rts
TWO	bsr	THREE		returns to TWO: not out of it
	ldb	#3
TLOOP	decb
	bne	TLOOP
	rts
THREE	rts
	org	$FFFE
	fdb	START
)");
  ASSERT_TRUE(stepto("TWO"));
  cpu.outdepth = calls.depth;  // out of TWO
  EXPECT_EQ(run(), RUN_OUT);
  EXPECT_EQ(cpu.pc, labels.at("BACK1"));
  EXPECT_EQ(calls.depth, 1u);
  cpu.outdepth = calls.depth;  // out of ONE
  EXPECT_EQ(run(), RUN_OUT);
  EXPECT_EQ(cpu.pc, labels.at("BACK"));
  cpu.outdepth = 0;
  EXPECT_EQ(run(), RUN_SELF);
}

TEST(watch, anAccessStopsAfterItsInstruction) {
  // The README's first program with reads and writes of its neighbours beside: only the watched
  // byte stops the run, for the kind of access watched, after the instruction that made it.
  const char *src = R"(SUM	equ	$0010
	org	$C000
START	lds	#$0400
	lda	$11
	sta	$12
	ldx	#TABLE
	ldb	#COUNT
	clra
LOOP	adda	,x+
	decb
	bne	LOOP
STORE	sta	SUM
DONE	bra	DONE
TABLE	fcb	1,2,3,4,5,6,7,8,9,10
COUNT	equ	*-TABLE
	org	$FFFE
	fdb	START
)";
  boot(src);
  cpu.pc = labels.at("START");
  watchset(0x0010, WATCH_WRITE);
  EXPECT_TRUE(cpu.breaks);
  EXPECT_EQ(run(), RUN_WATCH);
  EXPECT_EQ(cpu.watchaddr, 0x0010);
  EXPECT_EQ(cpu.watchhow, WATCH_WRITE);
  EXPECT_EQ(cpu.watchpc, labels.at("STORE"));
  EXPECT_EQ(cpu.pc, labels.at("DONE"));
  EXPECT_EQ(mem[0x0010], 0x37);
  EXPECT_EQ(run(), RUN_SELF);

  boot(src);
  watchset(0x0011, WATCH_READ);
  watchset(0x0012, WATCH_READ);  // written, never read
  EXPECT_EQ(run(), RUN_WATCH);
  EXPECT_EQ(cpu.watchaddr, 0x0011);
  EXPECT_EQ(cpu.watchhow, WATCH_READ);
  EXPECT_EQ(run(), RUN_SELF);
  EXPECT_EQ(mem[0x0012], 0x00);  // the page's bytes read and written as RAM's

  // Loading knows a watched page for the RAM it is.
  loadfile();
  place(0x0013, 0x5A);
  EXPECT_EQ(machine.placefault, -1);
  EXPECT_EQ(mem[0x0013], 0x5A);
  watchclear();
  EXPECT_EQ(pagemap[0x00], PG_RAM);
}

TEST(watch, aWatchedDeviceRegisterStillReachesTheDevice) {
  boot(R"(	org	$C000
START	lda	#'K
	sta	$E001
DONE	bra	DONE
	org	$FFFE
	fdb	START
)");
  watchset(0xE001, WATCH_WRITE);
  EXPECT_EQ(runstep(cpu.cycles + 1), RUN_ON);
  EXPECT_EQ(runstep(cpu.cycles + 1), RUN_WATCH);  // a step stops at it too
  EXPECT_EQ(cpu.watchpc, labels.at("START") + 2);
  EXPECT_EQ(sent, "K");
  watchclear();
  EXPECT_EQ(pagemap[0xE0], PG_IO);
}
