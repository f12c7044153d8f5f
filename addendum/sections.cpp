// The Addendum Writer is not in this version: the report keeps no addendum
// file, and the ways into the writer say so.
#include "addendum/sections.h"

#include "screen/window.h"

namespace {
constexpr const char* kWriter = "The Addendum Writer";
}  // namespace

void alloc_addendum_pool() {}
void load_addenda() {}
void save_addenda() {}
int addendum_status(const char*) { return -1; }
void addendum_sections_menu() { not_available(kWriter); }
void open_field_addenda() { not_available(kWriter); }

int overflow_to_section(int) {
    not_available(kWriter);
    return 0;
}
