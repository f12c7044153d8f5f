// Which fields' documents hold several fields at once: the form editor saves
// and inserts them together, the list viewer lays them out one below the
// other.
#pragma once

struct DocumentGroup {
    char letter;
    int page;   // within the section, from 0
    int first;  // field index on the page
    int count;
};
// The group that starts at the field, or a group of one.
DocumentGroup document_group(int letter, int page, int field);
