// dravel: S1/S2 record file to flat binary image.
#include "dravel.h"

int main(int argc, char **argv) { return dravel::run(argc, argv); }
