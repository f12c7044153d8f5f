/*
 * Hands the process arguments to the tarvcmd library and returns its exit code.
 */
#include "tools/tarvcmd/tarvcmd.h"

int main(int argc, char** argv) { return tarvcmd::tarvcmd_main(argc, argv); }
