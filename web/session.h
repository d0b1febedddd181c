// The debugger's entries into korsim's core and board (session.cpp), which the page calls through
// the module and the native unit tests call directly. What each does is said where it is defined.
#pragma once

#include <cstdint>

// Registers as the page names them (simreg, simsetreg).
enum : int { REG_PC, REG_A, REG_B, REG_D, REG_X, REG_Y, REG_U, REG_S, REG_DP, REG_CC };

extern "C" {
// The board.
void simboard(int host, int acia, int pia, int tick, int clock);
int simspan(int rom, int lo, int hi);
void simnone(int rom);
const char *simcheck();
const char *simmap();
int simacia();
int simpia();
unsigned simtick();
unsigned simclock();
int simportb();
// The program.
int simload(const char *name);
const char *simloadwords();
int simresetloaded();
void simreset();
// Running and stepping.
int simrun(double cycles, int pass);
int simstep(double limit);
const char *simstopname(int r);
const char *simstopwords(int r);
void simbreak(int addr, int on);
// The processor.
const char *simregname(int r);
int simreg(int r);
void simsetreg(int r, int v);
double simcycles();
double simidle();
unsigned simtaken();
const char *simintname();
int simwait();
const char *simwaitname();
int simvector();
uint8_t *simmem();
int simdis(int addr);
const char *simdistext();
// The terminal.
void siminput(int v);
const uint8_t *simtx();
int simtxlen();
void simtxdone();
// korsim's readers of its options' values.
int simaddress(const char *s);
double simnumber(const char *s, double max);
double simrange(const char *s);
}
