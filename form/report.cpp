// Report files: byte-by-byte header, value area with its running checksum,
// conversion of the version-4 layout, atomic save.
#include "form/report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "form/form.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "screen/number.h"
#include "screen/util.h"

// Moves a report between its file and the value buffers of the form tables, with rpt holding the
// header, checksum, resume position and pending copies between calls. A file is a fixed header, a
// Ctrl-Z, then one zero-terminated value per field in table order, so reading, writing and sizing
// have to walk the fields alike. open_report lets load_report fill the buffers, then judges the
// checksum and takes over the header's numbers and position, or falls back to defaults.
// save_report builds the whole file in memory through report_bytes and writes it only after a
// damaged original has been copied aside.
ReportState rpt;

namespace {

constexpr char kSignature[rh::kSignatureSize] = {'K', 'O', 'R', ':', 0};
constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kNoField = 0xFF;
// A damaged file larger than this is not copied aside (it is no report).
constexpr long kMaxAsideCopy = 16L * 1024 * 1024;

// (version, field number, count): from this version to the next, count
// fields were inserted before the field number (in this version's numbering).
struct ConversionRow {
    int version, field, count;
};
// Rows stand in ascending version order, and the zero row ends every walk over them.
// conversion_list also looks one row ahead, so that zero row has to stay last.
constexpr ConversionRow kConversions[] = {
    {4, 16, 1}, {4, 17, 1}, {4, 18, 1}, {4, 19, 1}, {4, 20, 1}, {4, 21, 2}, {4, 216, 20},
    {0, 0, 0},
};

// Numbers are put together byte by byte, low byte first, so the file layout does not depend on the
// machine's byte order or alignment.
uint16_t get_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void put_le16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t(v >> 8);
}

void new_header() {
    std::memset(rpt.loaded_header, 0, sizeof rpt.loaded_header);
    std::memcpy(rpt.loaded_header + rh::kSignature, kSignature, sizeof kSignature);
    rpt.loaded_header[rh::kVersion] = kReportVersion;
    // Read back as int8_t this is -1, the "no field" that valid_position accepts. The letter stays
    // 0, so a new header on its own never yields a resume position.
    rpt.loaded_header[rh::kField] = kNoField;
}

void default_value(form_field& f) {
    if (!f.value) return;
    if (field_type(f) == COMPUTED) {
        // The zero is formatted in the field's own style, not a parse's.
        num.num_extra = 0;
        num.num_signed = 0;
        num.num_k = 0;
        format_number(0.0, f.value, f.len, f.fmt, f.ftype);
        // The value buffer has len + 1 bytes, so index len is the last one; the formatted zero is
        // ended there at the latest.
        f.value[f.len > 0 ? f.len : 0] = 0;
    } else {
        f.value[0] = 0;
    }
}

// Calls fn(number, field) for every field in table order.
template <class Fn>
void for_each_field(Fn fn) {
    // The count runs on across pages, which makes it the same number that field_number and the
    // positions in a conversion list use.
    int number = 0;
    for (int p = 0; p < kPageCount; ++p)
        for (form_field* f = form_pages[p].fields; !is_list_end(*f); ++f) fn(number++, *f);
}

void defaults_from(int first) {
    for_each_field([first](int number, form_field& f) {
        if (number >= first) default_value(f);
    });
}

bool same_file(const std::string& a, const char* b) {
    std::string fa, fb;
    return plat::dos_full_path(a, fa) && plat::dos_full_path(b, fb) && fa == fb;
}

// The report name with the last letter of its extension replaced by '$'.
bool aside_name(const char* path, std::string& out) {
    plat::DosPathParts parts;
    if (!plat::dos_split_path(path, parts) || parts.name.empty()) return false;
    std::string name = parts.name;
    if (name.find('.') == std::string::npos)
        name += ".$";
    else
        name.back() = '$';
    out = std::string(1, parts.drive) + ":" + parts.dir + name;
    return true;
}

bool copy_file(const std::string& from, const std::string& to) {
    long size = 0;
    if (!plat::dos_file_size(from, size) || size > kMaxAsideCopy) return false;
    FILE* fp = plat::dos_fopen(from, "rb");
    if (!fp) return false;
    // One byte more than the size keeps the buffer from being empty for a file of no bytes. What
    // gets written is n, the count really read.
    std::vector<uint8_t> bytes(size_t(size) + 1);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), fp);
    const bool ok = !std::ferror(fp);
    std::fclose(fp);
    return ok && plat::dos_write_file_atomic(to, bytes.data(), n);
}

// Before a damaged report is replaced, its bytes go aside.
bool copy_aside_pending(const char* path) {
    // With nothing pending, or when another file is about to be written, there is nothing to
    // protect and the caller may go on. After a failed copy both names stay set, so the next save
    // tries again.
    if (rpt.aside_from.empty() || !same_file(rpt.aside_from, path)) return true;
    if (!copy_file(rpt.aside_from, rpt.aside_to)) return false;
    rpt.aside_from.clear();
    rpt.aside_to.clear();
    return true;
}

// A page of sections A to E, and on it no field (-1) or one that exists.
bool valid_position(const uint8_t* h) {
    const int letter = h[rh::kLetter];
    // The test for 0 is needed because strchr also finds the terminating zero of "ABCDE", which
    // would let an unset letter through.
    if (letter == 0 || !std::strchr("ABCDE", letter)) return false;
    const int page = page_index(letter, h[rh::kPage]);
    if (page < 0) return false;
    const int field = int8_t(h[rh::kField]);
    return field >= -1 && field < page_field_count(page);
}

}  // namespace

// Bytes count as signed and the remainder keeps the sign: from 0, 'A' (65) adds 1, then 0xFD (-3)
// takes 3 away, and the sum wraps to 254. A zero byte adds nothing, so it makes no difference that
// report_bytes includes the terminators and load_report leaves them out.
uint8_t checksum_add(uint8_t sum, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) sum = uint8_t(sum + int8_t(bytes[i]) % 8);
    return sum;
}

// Turns the table rows from the given version onwards into positions in the current numbering. For
// version 4 the result is 16, 18, 20, 22, 24, 26 (two fields) and 223 (twenty fields). False means
// that no row starts at this version, and the list is then empty.
bool conversion_list(int version, std::vector<ConversionEntry>& out) {
    out.clear();
    size_t first = 0;
    while (kConversions[first].version != 0 && kConversions[first].version < version) ++first;
    if (kConversions[first].version != version || version == 0) return false;
    for (size_t j = first; kConversions[j].version != 0 && kConversions[j].version < kReportVersion;
         ++j) {
        int p = kConversions[j].field;
        // The sum has to start at the first row of the same version, since insertions at lower
        // field numbers push this one up. Field 21 has five single insertions before it and so
        // lands at 26.
        size_t k = j;
        while (k > 0 && kConversions[k - 1].version == kConversions[j].version) --k;
        int total = 0;
        for (; kConversions[k].version != 0 && kConversions[k].version < kReportVersion; ++k) {
            if (kConversions[k].field < p) total += kConversions[k].count;
            // The next version's rows are numbered after this version's insertions, so p is moved
            // up before it is compared with them.
            if (kConversions[k + 1].version > kConversions[k].version) {
                p += total;
                total = 0;
            }
        }
        p += total;
        // The list is kept ascending because load_report uses it up from the front and looks only
        // at the first open entry.
        size_t at = 0;
        while (at < out.size() && out[at].position < p) ++at;
        out.insert(out.begin() + long(at), ConversionEntry{p, kConversions[j].count});
    }
    return true;
}

ReportLoad load_report(const char* path) {
    // Cleared before any early return, so no sum of an earlier file is left behind. Only value
    // bytes are added to it, not the header or the Ctrl-Z.
    rpt.running_checksum = 0;
    if (!path || !plat::dos_exists(path)) return load_missing;
    FILE* fp = plat::dos_fopen(path, "rb");
    if (!fp) return load_unreadable;
    // A read error is no damage: the file may be sound, only not readable now.
    auto fail = [fp]() {
        std::fclose(fp);
        plat::dos_set_last_error(plat::dos_read_fault);
        return load_unreadable;
    };

    uint8_t h[kReportHeaderSize] = {};
    const size_t n = std::fread(h, 1, sizeof h, fp);
    if (std::ferror(fp)) return fail();
    // Copied before the checks, so that the version is still in rpt when open_report ends with
    // load_old_version.
    std::memcpy(rpt.loaded_header, h, sizeof h);
    if (n < sizeof h) {
        // Nothing worth keeping: not even a whole header.
        std::fclose(fp);
        return load_empty;
    }
    if (std::memcmp(h + rh::kSignature, kSignature, sizeof kSignature) != 0) {
        std::fclose(fp);
        return load_foreign;
    }
    std::vector<ConversionEntry> conv;
    if (h[rh::kVersion] != kReportVersion && !conversion_list(h[rh::kVersion], conv)) {
        std::fclose(fp);
        return load_old_version;
    }
    const int mark = std::fgetc(fp);
    if (mark == EOF && std::ferror(fp)) return fail();
    // A file that ends right after its header comes here too, as EOF is not Ctrl-Z. No value can
    // be located then, so all fields go to their defaults.
    if (mark != kCtrlZ) {
        std::fclose(fp);
        defaults_from(0);
        return load_damaged;
    }

    size_t next = 0;  // first conversion entry still open
    int number = 0;
    for (int p = 0; p < kPageCount; ++p) {
        for (form_field* f = form_pages[p].fields; !is_list_end(*f); ++f, ++number) {
            // A field that the old version did not have takes a default and reads nothing from the
            // file. With position 26 and count 2, fields 26 and 27 are filled this way and field
            // 28 reads the next stored value.
            if (next < conv.size() && conv[next].position <= number) {
                if (--conv[next].count <= 0) ++next;
                default_value(*f);
                continue;
            }
            const size_t cap = f->len > 0 ? size_t(f->len) : 0;
            size_t used = 0;
            int c;
            while ((c = std::fgetc(fp)) != EOF && c != 0) {
                const uint8_t b = uint8_t(c);
                // Bytes beyond the field's length are dropped from the value but still summed,
                // because the stored checksum covers what the file holds.
                rpt.running_checksum = checksum_add(rpt.running_checksum, &b, 1);
                if (f->value && used < cap) f->value[used++] = char(b);
            }
            if (f->value) f->value[used] = 0;
            if (c == EOF) {
                if (std::ferror(fp)) return fail();
                // Cut short: what was read stays, the rest is empty.
                std::fclose(fp);
                // The field being read when the file ended keeps its part, so the defaults start
                // one field later.
                defaults_from(number + 1);
                return load_damaged;
            }
        }
    }
    std::fclose(fp);
    return load_ok;
}

ReportOpen open_report(const char* path) {
    ReportOpen r;
    // Cleared up front because only a load with a matching checksum sets them; otherwise the
    // numbers of the previously opened report would remain.
    rpt.client_number = rpt.appraiser_number = rpt.rappr_number = 0;
    rpt.aside_from.clear();
    rpt.aside_to.clear();
    r.load = load_report(path);
    switch (r.load) {
    case load_ok:
        // The stored byte is the sum modulo 255, so a running sum of 255 has to match a stored 0.
        // On a mismatch the values stay loaded, but the header's numbers and position are not
        // taken over.
        r.checksum_ok = rpt.running_checksum % 255 == rpt.loaded_header[rh::kChecksum];
        if (!r.checksum_ok) break;
        rpt.client_number = get_le16(rpt.loaded_header + rh::kClient);
        rpt.appraiser_number = get_le16(rpt.loaded_header + rh::kAppraiser);
        rpt.rappr_number = get_le16(rpt.loaded_header + rh::kReviewer);
        if (valid_position(rpt.loaded_header)) {
            r.position = true;
            rpt.resume_flag = 1;
            rpt.resume_letter = rpt.loaded_header[rh::kLetter];
            rpt.resume_page = rpt.loaded_header[rh::kPage];
            rpt.entry_field = int8_t(rpt.loaded_header[rh::kField]);
        }
        break;
    case load_damaged: {
        std::string aside;
        if (aside_name(path, aside)) {
            rpt.aside_from = path;
            rpt.aside_to = aside;
            // The copy is tried at once; if it fails, the names stay in rpt and save_report tries
            // it again before replacing the file.
            r.aside_copied = copy_aside_pending(path);
            str_copy(r.aside_name, sizeof r.aside_name,
                     aside.substr(aside.find_last_of('\\') + 1).c_str());
        }
        break;
    }
    case load_unreadable:
        r.dos_error = plat::dos_last_error();
        // A read error can strike halfway through the fields, so the values already read are
        // cleared rather than left as a partial report.
        format_defaults();
        break;
    case load_old_version:
        // The loaded header keeps the version the message is about.
        format_defaults();
        break;
    case load_missing:
    case load_empty:
    case load_foreign:
        new_report();
        break;
    }
    return r;
}

// The text is empty for the results without a case here, load_ok among them, so a checksum
// mismatch has to be reported from checksum_ok. It is cut to 80 characters.
std::string report_open_message(const ReportOpen& r, const char* path) {
    std::string msg;
    switch (r.load) {
    case load_damaged:
        msg = "Damaged report: the values read are kept";
        if (r.aside_name[0])
            msg += std::string(r.aside_copied ? "; the file is copied to " : "; it cannot be copied to ") +
                   r.aside_name;
        break;
    case load_old_version:
        msg = "First Run Maint to Convert Old " + report_ext() + " File.";
        break;
    case load_unreadable:
        msg = std::string("Cannot read ") + (path ? path : "") + ": " + plat::dos_error_text(r.dos_error);
        break;
    default:
        break;
    }
    return msg.substr(0, 80);
}

void new_report() {
    new_header();
    format_defaults();
}

void set_free_space_probe(long long (*probe)(int letter)) { rpt.free_space_probe = probe; }

void report_bytes(std::vector<uint8_t>& out) {
    out.assign(kReportHeaderSize + 1, 0);
    uint8_t* h = out.data();
    std::memcpy(h + rh::kSignature, kSignature, sizeof kSignature);
    h[rh::kVersion] = kReportVersion;
    put_le16(h + rh::kClient, rpt.client_number);
    put_le16(h + rh::kAppraiser, rpt.appraiser_number);
    put_le16(h + rh::kReviewer, rpt.rappr_number);
    if (rpt.current_letter != 0) {
        h[rh::kLetter] = uint8_t(rpt.current_letter);
        h[rh::kPage] = uint8_t(rpt.page_in_section);
        h[rh::kField] = uint8_t(rpt.current_field & 0xFF);
    } else {
        // Without a current page the loaded position is carried over. The copy takes three bytes
        // from kLetter on.
        std::memcpy(h + rh::kLetter, rpt.loaded_header + rh::kLetter, 3);
    }
    const size_t sl = strnlen(rpt.report_stateline, sizeof rpt.report_stateline);
    // A state line that would not leave room for its ending zero is left out, not cut.
    if (sl < rh::kStatelineSize) std::memcpy(h + rh::kStateline, rpt.report_stateline, sl);
    std::memcpy(h + rh::kCarryText, rpt.loaded_header + rh::kCarryText, rh::kCarryTextSize);
    std::memcpy(h + rh::kCarryWord, rpt.loaded_header + rh::kCarryWord, 2);
    h[kReportHeaderSize] = kCtrlZ;

    uint8_t sum = 0;
    for_each_field([&](int, form_field& f) {
        const char* v = f.value ? f.value : "";
        const size_t n = strnlen(v, f.len > 0 ? size_t(f.len) : 0);
        const size_t at = out.size();
        out.insert(out.end(), v, v + n);
        out.push_back(0);
        sum = checksum_add(sum, out.data() + at, n + 1);
    });
    // Written through out and not h, because growing the vector may have moved its storage and
    // left h dangling.
    out[rh::kChecksum] = uint8_t(sum % 255);
}

// Has to agree with report_bytes, since save_report compares it with the free space. With every
// field empty it is the header, the Ctrl-Z and one zero for each field.
long report_size() {
    long size = long(kReportHeaderSize) + 1;
    for_each_field([&size](int, form_field& f) {
        size += long(f.value ? strnlen(f.value, f.len > 0 ? size_t(f.len) : 0) : 0) + 1;
    });
    return size;
}

int save_report(const char* path) {
    plat::DosPathParts parts;
    if (!path || !plat::dos_split_path(path, parts)) return save_failed;
    // An unknown amount is left to the write itself to judge.
    const long long space = rpt.free_space_probe ? rpt.free_space_probe(parts.drive) : disk_free(parts.drive);
    if (space >= 0 && space < report_size()) {
        plat::dos_set_last_error(plat::dos_disk_full);
        return save_disk_full;
    }
    // Must come before the write, which replaces the damaged bytes; if the copy fails, the save is
    // given up and the file stays as it is.
    if (!copy_aside_pending(path)) return save_failed;
    std::vector<uint8_t> bytes;
    report_bytes(bytes);
    if (rpt.backup_to.empty())
        return plat::dos_write_file_atomic(path, bytes.data(), bytes.size()) ? save_ok : save_failed;
    if (!plat::dos_write_file_keeping(path, bytes.data(), bytes.size(), rpt.backup_to, rpt.backup_error))
        return save_failed;
    // Cleared only after success: a failed save keeps the backup request for the next try, and
    // later saves take the plain path until it is set again.
    rpt.backup_to.clear();
    return save_ok;
}

void format_defaults() { defaults_from(0); }

void header_stateline(char* out, size_t size) {
    if (!out || size == 0) return;
    const char* p = reinterpret_cast<const char*>(rpt.loaded_header + rh::kStateline);
    // At most kStatelineSize - 1 bytes are looked at, so a header field without an ending zero is
    // not read past its end. A smaller buffer gets a cut text that is still terminated.
    size_t n = strnlen(p, rh::kStatelineSize - 1);
    if (n >= size) n = size - 1;
    std::memcpy(out, p, n);
    out[n] = 0;
}
