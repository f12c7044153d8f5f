/*
 * Supplies the compile stamp and the release version, and lets a product information file replace
 * the latter. read_product_info takes the file name's prefix from form_code, loads the whole file
 * into memory and steps through it with read_piece. It touches prod only after all eight reads
 * succeed, so a short file leaves the version as it was.
 */
#include "form/product.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/launch_block.h"
#include "platform/dosfs.h"
#include "platform/whole_file.h"

const char compile_stamp[] = ":TARV:021992";
ProductState prod;

const char* compile_version() { return compile_stamp + 6; }

namespace {

// The form code from the launch block, if it can be part of a file name.
std::string form_code() {
    const uint8_t* data = launch_data();
    if (!data) return "KOR";
    // At most four characters are taken, so a code that fills all four needs no NUL after it.
    const char* p = reinterpret_cast<const char*>(data + plat::lb::kReportExt);
    std::string code(p, strnlen(p, 4));
    for (char c : code)
        if (c == '\\' || c == '/' || c == ':' || c == '.') return "";
    return code;
}

// fgets with a line of room `room`: a longer line comes in pieces.
bool read_piece(FILE* fp, std::string& out, size_t room) {
    out.clear();
    int c;
    while (out.size() < room && (c = std::fgetc(fp)) != EOF) {
        out.push_back(char(c));
        if (c == '\n') break;
    }
    return !out.empty();
}

}  // namespace

void read_product_info() {
    const std::string code = form_code();
    if (code.empty()) return;
    std::string bytes;
    if (!plat::dos_read_whole_or_exit(code + "_MAP.FMI", plat::whole_file_limit::kProductInfo,
                                      false, bytes) ||
        bytes.empty())
        return;
    // The stream works on the storage of bytes, which must stay unchanged until fclose.
    FILE* fp = ::fmemopen(bytes.data(), bytes.size(), "rb");
    if (!fp) return;
    int c;
    while ((c = std::fgetc(fp)) != EOF && c != 26) {
    }
    if (c == 26 && std::fgetc(fp) == '1') {
        // Each entry caps one read, not one line: a first line of 300 characters uses up two of
        // the eight reads.
        static const size_t kRoom[8] = {254, 254, 254, 254, 244, 254, 254, 254};
        std::string line;
        bool read = true;
        for (size_t i = 0; i < 8 && read; ++i) read = read_piece(fp, line, kRoom[i]);
        if (read) {
            while (!line.empty() && (line.back() == '\t' || line.back() == '\n' ||
                                     line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            if (!line.empty()) {
                // 15 characters and the NUL fill release_version exactly.
                const size_t n = line.size() < 15 ? line.size() : 15;
                std::memcpy(prod.release_version, line.data(), n);
                prod.release_version[n] = 0;
            }
        }
    }
    std::fclose(fp);
}
