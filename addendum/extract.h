// Copying a section of another report into this one.
#pragma once

// Alt-X in a field.
void extract_section();
// Alt-X in the line editor: this section's text from another report's
// addendum. 1 when text was taken over (the caller redraws).
int extract_addendum_section(int section, int& line, int& column);
