/*
 * Looks a field up in a fixed table of groups; only a group's first field matches, and others
 * count as single.
 */
#include "library/doc_group.h"

namespace {

constexpr DocumentGroup kDocumentGroups[] = {
    {'A', 0, 3, 3},
    {'E', 0, 0, 2},
    {'G', 0, 1, 6},
    {'G', 0, 2, 4},
};

}  // namespace

DocumentGroup document_group(int letter, int page, int field) {
    for (const DocumentGroup& g : kDocumentGroups)
        if (g.letter == letter && g.page == page && g.first == field) return g;
    return DocumentGroup{char(letter), page, field, 1};
}
