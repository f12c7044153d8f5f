/*
 * Turns the argument after the report name into a resumed job or replayed menu keys. Its first
 * letter picks the route: C, F and J read the state and then type the menu keys, while K types the
 * keys alone. The printer tables must be set up beforehand, because a resumed job loads its
 * printer from the slot the state names.
 */
#include "pkor/resume.h"

#include <cstring>
#include <string>

#include "form/report.h"
#include "pak/pcd.h"
#include "pak/stateline.h"
#include "pkor/debug.h"
#include "pkor/messages.h"
#include "pkor/shell.h"
#include "platform/ascii.h"
#include "platform/keys.h"
#include "print/state.h"
#include "screen/keyboard.h"
#include "screen/util.h"

namespace {

// The stateline a queued report keeps in its header, or "".
std::string header_stateline() {
    const char* p = reinterpret_cast<const char*>(rpt.loaded_header + rh::kStateline);
    const size_t n = strnlen(p, rh::kStatelineSize);
    // A field with no NUL in all its bytes counts as holding no stateline.
    return n < rh::kStatelineSize ? std::string(p, n) : std::string();
}

void resume(const std::string& sl, bool push_f3) {
    PakError err;
    StatelineFlags flags;
    // Read before anything is typed: a damaged stateline leaves no keys.
    if (get_stateline_data(sl.c_str(), flags, err) != 0) errmsg(err);
    st.resuming = true;
    if (push_f3) {
        push_key(plat::key::F3);
        push_key(plat::key::F3);
    }
    if (replay_menu_keys(sl.c_str(), err) != 0) errmsg(err);
    debug_from_stateline(flags.debug, flags.trace);
}

}  // namespace

void take_stateline(int argc, char** argv) {
    st.stateline.clear();
    st.resuming = false;
    if (argc < 3 || !argv[2]) return;
    const std::string arg = argv[2];
    // An empty argument gives a NUL here and so ends in the warning.
    switch (plat::ascii_upper(arg[0])) {
    case 'C':
        resume(arg, true);
        break;
    case 'F': {
        const std::string stored = header_stateline();
        // The header's stateline wins over the argument. With a bare F and nothing in the header
        // there is nothing to replay, and st.resuming stays false.
        const std::string sl = !stored.empty() ? stored : arg.size() > 1 ? arg : std::string();
        st.queue_f = plat::ascii_is_lower(st.queue_f) ? 'f' : 'F';
        if (!sl.empty()) resume(sl, true);
        break;
    }
    case 'J':
        resume(arg, pk.queue_name[0] != 0);
        break;
    case 'K': {
        PakError err;
        st.stateline = arg;
        if (replay_menu_keys(arg.c_str(), err) != 0) errmsg(err);
        break;
    }
    default:
        warning("Bad argv[2] <%s>", arg.c_str());
        return;
    }
    // The stateline's printer is one of the slots the file names.
    if (st.resuming && printers.pconfig[size_t(st.current_printer)].record != 0) {
        PakError err;
        // loadpt() signals failure with 0, the reverse of the other calls here.
        if (loadpt(printers.pconfig[size_t(st.current_printer)].record, err) == 0) errmsg(err);
    }
    if (!st.stateline.empty()) st.stateline[0] = plat::ascii_upper(st.stateline[0]);
}
