// Settings of the shipped TARVRUN.INI that the tools writing the shipped
// data files must follow too, so that those files are what the programs
// write under a new installation.
#pragma once

namespace tarvrun {

// The text for a zero value on the screen and on paper: "0" is the zero with
// the field's decimals.
constexpr const char* kShippedZeroScreen = "0";
constexpr const char* kShippedZeroPrint = "0";

}  // namespace tarvrun
