#include "addendum/doc_insert.h"

#include "screen/window.h"

int insert_into_addendum(uint16_t, int, int line, int) {
    not_available("The document library");
    return line;
}
