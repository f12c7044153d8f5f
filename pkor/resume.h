// The start of the menus with a stateline argument: a job that goes on
// after a hand-over, a report from the print queue, or keys to replay.
#pragma once

// By the function letter of argv[2] (when there is one): C, F and J resume
// the job (the state read, the menu keys typed), K types the keys only.
// A damaged stateline ends the program in the error box.
void take_stateline(int argc, char** argv);
