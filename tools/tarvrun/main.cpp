// tarvrun: the launcher of the KORVALE programs.
#include "platform/process.h"
#include "tools/tarvrun/tarvrun.h"

int main(int argc, char** argv) { plat::dos_exit(tarvrun::tarvrun_main(argc, argv)); }
