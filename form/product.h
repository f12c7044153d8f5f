// Version texts: the compile stamp fixed in the program and the release
// version, which the installation's product information file can set.
#pragma once

// ":TARV:021992"; the part after the second colon is the compile version.
extern const char compile_stamp[];
const char* compile_version();

struct ProductState {
    // At most 15 characters; "1.63.??" until a product information file
    // says otherwise.
    char release_version[16] = "1.63.??";
};
extern ProductState prod;

// Reads <form code>_MAP.FMI (KOR_MAP.FMI) of the current directory: after
// the first Ctrl-Z, a '1', then eight lines of which the eighth is the
// release version. Anything missing leaves the version as it was.
void read_product_info();
