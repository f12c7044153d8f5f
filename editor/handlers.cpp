#include "editor/handlers.h"

#include <cstring>

#include "editor/editor.h"
#include "form/report.h"
#include "platform/keys.h"
#include "screen/screen.h"

namespace k = plat::key;

namespace {

// Fields of the subject-sales page B.
constexpr int kSaleGroup = 0, kListedBox = 1, kContractBox = 2, kListPrice = 3,
              kContractPrice = 4;
// Fields of the invoice page F.
constexpr int kFirstAmount = 7, kLastAmount = 15, kInvoiceTotal = 16, kTaxRate = 17, kTax = 18,
              kAmountPaid = 19, kAmountDue = 20;

// The page the handlers work on.
form_page* handler_page() {
    const int p = page_index(rpt.current_letter, rpt.page_in_section);
    return p < 0 ? nullptr : &form_pages[p];
}

form_field* page_field(int i) {
    form_page* p = handler_page();
    if (!p || i < 0) return nullptr;
    for (int n = 0; n <= i; ++n)
        if (is_list_end(p->fields[n])) return nullptr;
    return &p->fields[i];
}

// Nothing but blanks (a box without its mark, a field left empty).
bool blank(int i) {
    const form_field* f = page_field(i);
    return !f || !f->value || !*skip_blanks(f->value);
}

double number(int i) {
    const form_field* f = page_field(i);
    return f && f->value ? parse_number(f->value, f->len) : 0.0;
}

// The field being left holds what it held when it was entered.
bool unchanged() {
    const form_field* f = page_field(rpt.current_field);
    return f && f->value && std::strcmp(f->value, ed.entry_copy[0]) == 0;
}

bool tab_key(int key) { return key == k::Tab || key == k::ShiftTab; }

// ---- highlighting ---------------------------------------------------------------

// The question printed above a comment field: items of the page's text list.
struct Question {
    char letter;
    uint8_t page;
    uint8_t texts[3];
    uint8_t count;
};
constexpr Question kQuestions[] = {
    {'B', 0, {7}, 1},        // "has not"
    {'C', 0, {2}, 1},        // the zoning question
    {'D', 0, {2, 3, 4}, 3},  // the gross-adjustments question
    {'D', 1, {2, 3}, 2},     // the old-comparables question
    {'D', 2, {2}, 1},        // the three approaches
};

void paint_question(int colour) {
    if (!ed.handler_drawing) return;
    const form_page* p = handler_page();
    if (!p) return;
    for (const Question& q : kQuestions) {
        if (q.letter != rpt.current_letter || q.page != rpt.page_in_section) continue;
        for (int n = 0; n < q.count; ++n) {
            const form_text& t = p->texts[q.texts[n]];
            put_text(t.row, t.col, t.content, colour);
        }
    }
}

int question_on(int target, int) {
    paint_question(5);
    return target;
}

int question_off(int target, int) {
    paint_question(4);
    return target;
}

// ---- page B -----------------------------------------------------------------------

// Leaving the sale group or the listing price forwards: a price whose box is
// not marked and that holds nothing is passed over.
int skip_prices(int target, int key) {
    const int c = rpt.current_field;
    int t = target;
    if (t <= c || tab_key(key)) return t;
    if (c == kSaleGroup) {
        if (!blank(kListedBox) || !blank(kListPrice)) return t;
        ++t;
    } else if (c != kListPrice) {
        return t;
    }
    if (!blank(kContractBox) || !blank(kContractPrice)) return t;
    return t + 1;
}

// ---- page F -----------------------------------------------------------------------

// An empty detail line ends the details: on to the invoice total.
int empty_detail(int target, int key) {
    const int c = rpt.current_field;
    if (blank(c) && blank(c + 1) && target > c && !tab_key(key)) return kInvoiceTotal;
    return target;
}

void store_in(int i, double value) {
    if (form_field* f = page_field(i)) store_computed(*f, value);
}

int tax(int target, int) {
    if (unchanged()) return target;
    store_in(kTax, number(kTaxRate) / 100 * number(kInvoiceTotal));
    return target;
}

int amount_due(int target, int) {
    if (unchanged()) return target;
    store_in(kAmountDue, number(kInvoiceTotal) + number(kTax) - number(kAmountPaid));
    return target;
}

int invoice_total(int target, int key) {
    if (unchanged()) return target;
    double sum = 0.0;
    for (int i = kFirstAmount; i <= kLastAmount; i += 2) sum += number(i);
    store_in(kInvoiceTotal, sum);
    tax(target, key);
    amount_due(target, key);
    return target;
}

// The rows of a table whose range holds `field`, each handler given the
// result of the one before.
int dispatch(const handler_row* table, int field, int start, int key) {
    int result = start;
    for (const handler_row* row = table; row->letter; ++row) {
        if (row->letter != rpt.current_letter || row->page != rpt.page_in_section) continue;
        if (field < row->first || field > row->last) continue;
        reset_bufs();
        result = row->handler(result, key);
        if (result < -2 || result > ed.field_limit) result = start;
    }
    return result;
}

}  // namespace

const handler_row leave_table[] = {
    {'B', 0, 0, 3, skip_prices},
    {'B', 0, 6, 6, question_off},
    {'C', 0, 0, 0, question_off},
    {'D', 0, 0, 0, question_off},
    {'D', 1, 0, 0, question_off},
    {'D', 2, 1, 1, question_off},
    {'F', 0, 7, 7, invoice_total},
    {'F', 0, 9, 9, invoice_total},
    {'F', 0, 11, 11, invoice_total},
    {'F', 0, 13, 13, invoice_total},
    {'F', 0, 15, 15, invoice_total},
    {'F', 0, 6, 6, empty_detail},
    {'F', 0, 8, 8, empty_detail},
    {'F', 0, 10, 10, empty_detail},
    {'F', 0, 12, 12, empty_detail},
    {'F', 0, 14, 14, empty_detail},
    {'F', 0, 16, 17, tax},
    {'F', 0, 15, 19, amount_due},
    {0, 0, 0, 0, nullptr},
};

const handler_row enter_table[] = {
    {'B', 0, 6, 6, question_on},
    {'C', 0, 0, 0, question_on},
    {'D', 0, 0, 0, question_on},
    {'D', 1, 0, 0, question_on},
    {'D', 2, 1, 1, question_on},
    {0, 0, 0, 0, nullptr},
};

void store_computed(form_field& f, double value) {
    char text[kMaxNumberWidth + 1];
    num.num_extra = num.num_signed = num.num_k = false;
    format_number(value, text, f.len, f.fmt, f.ftype);
    if (!set_field_value(f, text) || !ed.handler_drawing) return;
    int colour = f.fmt & 0x0F;
    if (colour == 6) colour = 7;
    move_to(f.row, f.col);
    put_chars(f.len, '_', colour);
    put_text(f.row, f.col, f.value, colour);
}

int leave_dispatch(int target, int key) {
    return dispatch(leave_table, rpt.current_field, target, key);
}

int enter_dispatch(int field, int key) { return dispatch(enter_table, field, field, key); }
