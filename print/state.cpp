/*
 * Holds the print state and both single-page menus, and unlocks settings by raising their letters
 * to upper case.
 */
#include "print/state.h"

#include "screen/util.h"

PrintState st;
std::array<SinglePageMenu, 2> spage;

void unlock_settings() {
    st.stage_f = char(to_upper_ascii(st.stage_f));
    st.queue_f = char(to_upper_ascii(st.queue_f));
    st.order_f = char(to_upper_ascii(st.order_f));
    st.spawn_f = char(to_upper_ascii(st.spawn_f));
    st.copies_f = 'N';
}
