#include "addendum/pick_file.h"

int pick_file(char* out, int size, const char*, bool) {
    if (size > 0) out[0] = 0;
    return 0;
}
void complete_file_name(char* out, int size, const char*, const char*) {
    if (size > 0) out[0] = 0;
}
