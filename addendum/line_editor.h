// The Addendum Writer's line editor.
#pragma once

// Line mode on a ruler line: shows the edit buffer as the current ruler.
void show_edit_ruler();
