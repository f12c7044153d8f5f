// Copying a section of another report into this one.
#pragma once

// Alt-X in a field.
void extract_section();
