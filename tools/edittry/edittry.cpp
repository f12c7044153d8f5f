// edittry: the text editor on the terminal, over the 189-character comment
// field of page C, until Esc or F3. The text is then written to standard
// output. For trying the editor out and for the terminal journey.
#include <cstdio>
#include <string>

#include "addendum/edit_buffer.h"
#include "form/form.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "screen/screen.h"

int main() {
    std::string error;
    if (!plat::platform_init(error)) {
        std::fprintf(stderr, "edittry: %s\n", error.c_str());
        return 2;
    }
    const form_page& page = form_pages[find_page('C')];
    const form_field* field = nullptr;
    for (const form_field* f = page.fields; !is_list_end(*f); ++f)
        if (field_type(*f) == TEXT && f->region != 0) {
            field = f;
            break;
        }
    if (!field) fatal_exit(1, "edittry: page C has no multi-row field");

    clear_screen(11);
    put_text(0, 30, "Text editor trial", 0);
    put_text(field->label_row, field->label_col, field->label_text, 4);
    put_text(24, 20, "Esc or F3 ends", 1);
    SCREEN_CONVERT(page.wraps[field->region]);
    INIT_TEXT("");
    for (;;) {
        edit_text(tb.edit_cursor, false);
        const uint16_t key = get_key();
        if (key == plat::key::Esc || key == plat::key::F3) break;
    }
    plat::deferred_write("edittry text: [" + std::string(edit_buf) + "]\n");
    plat::dos_exit(0);
}
