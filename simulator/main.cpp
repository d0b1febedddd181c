#include "korsim.h"

int main(int argc, char **argv) { return korsim::run(argc, argv); }
