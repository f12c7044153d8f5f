// Hands the section copy of Alt-X what it needs of the form editor.
#pragma once

void link_extraction();
