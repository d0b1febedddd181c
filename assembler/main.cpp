// korlin: MC6809 two-pass cross assembler.
#include "state.h"

int main(int argc, char **argv) { return korlin::run(argc, argv); }
