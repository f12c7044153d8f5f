// The print information screen of Alt-T.
#pragma once

constexpr const char* kReleaseVersion = "1.63.??";

void print_info();
