/*
 * Passes the command line to tarvspool_main and returns its result.
 */
#include "tools/tarvspool/tarvspool.h"

int main(int argc, char** argv) { return tarvspool::tarvspool_main(argc, argv); }
