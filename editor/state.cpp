/*
 * Holds the one editor_state object that the editor's code shares.
 */
#include "editor/editor.h"

editor_state ed;
