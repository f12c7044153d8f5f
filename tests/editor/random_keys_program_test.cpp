// Keys at random through the launcher, weighted towards the Addendum Writer,
// its block commands, the document libraries, extraction and the draw menu:
// kor ends normally, and what it saved loads back whole.
//
// TARV_RANDOM_SEEDS=N runs N seeds from TARV_RANDOM_SEED (default 1) instead
// of the fixed ones, for a long run by hand; each seed is named on stderr
// before it runs, so a hang is found by its seed. TARV_RANDOM_LENGTH=N makes
// the scripts up to 30 + N keys long (150 unless told).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "addendum/sections.h"
#include "form/form.h"
#include "form/report.h"
#include "library/store.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;

using test_support::Session;

namespace {

struct Weighted {
    const char* keys;
    int weight;
};

// The new features' keys often, the rest of the keyboard now and then.
const Weighted kPool[] = {
    {"F1", 5}, {"Alt-A", 8}, {"1", 3}, {"C", 3}, {"D", 3}, {"2", 3}, {"Enter", 10},
    {"\"abc def \"", 6}, {"\"Lorem ipsum dolor sit amet, consectetur \"", 3}, {"\"x\"", 3},
    {"Ctrl-K", 5}, {"Ctrl-K B", 3}, {"Ctrl-K K", 3}, {"Ctrl-K C", 2}, {"Ctrl-K V", 2},
    {"Ctrl-K Y", 2}, {"Ctrl-K H", 1}, {"Ctrl-K W", 2}, {"Ctrl-K R", 2}, {"Ctrl-K P", 1},
    {"Ctrl-K J", 1}, {"Ctrl-K ?", 1}, {"B", 1}, {"K", 1}, {"V", 1},
    {"F6", 4}, {"Shift-F6", 4}, {"Alt-F6", 4}, {"\"0\"", 1}, {"\"3\"", 2}, {"\"5\"", 1},
    {"Alt-X", 1}, {"Alt-X \"EARLIER\" Enter", 3}, {"Alt-X \"EARLIER\" Enter Y Enter", 2},
    {"Alt-X \"EARLIER\" Enter I Enter", 1}, {"Alt-X \"EARLIER\" Enter A Enter", 1},
    {"Alt-X \"EARLIER\" Enter R Enter", 1}, {"Alt-X \"DEMO\" Enter Y Enter", 1},
    {"Alt-X \"NOSUCH\" Enter", 1}, {"Alt-X \"DEFAULTS\" Enter Y Enter", 1},
    {"F6 Enter \"F\" \"the\" Enter N", 1}, {"Shift-F6 Enter \"A\"", 1}, {"F6 Enter \"R\"", 1}, {"F6 F6", 1},
    {"Shift-F6 \"2\" F6", 1}, {"Alt-D", 3}, {"Tab", 4}, {"Shift-Tab", 1},
    {"Alt-I", 2}, {"Alt-Z", 2}, {"F2", 3}, {"Esc", 8}, {"F3", 3}, {"Y", 3}, {"N", 2},
    {"Up", 3}, {"Down", 4}, {"Left", 2}, {"Right", 2}, {"PgUp", 2}, {"PgDn", 3}, {"Home", 1},
    {"End", 2}, {"Backspace", 2}, {"Del", 2}, {"Ins", 1}, {"Ctrl-Y", 2}, {"Ctrl-T", 1},
    {"Ctrl-PgDn", 1}, {"Ctrl-End", 1}, {"F4", 1}, {"F10", 1}, {"Alt-T", 1}, {"Alt-=", 1},
    {"Space", 2}, {"Alt-R", 1}, {"Alt-P", 1}, {"Alt-C", 1}, {"Alt-M", 1}, {"Del \"1\" Enter", 1},
    {"A", 1}, {"R", 1}, {"Ctrl-Home", 1}, {"Ctrl-PgUp", 1},
    // The whole section copied onto itself: the pool fills in a few goes.
    {"Ctrl-Home Ctrl-K B Ctrl-End Ctrl-K K Ctrl-Home Ctrl-K C", 4},
    {"Ctrl-Home Ctrl-K B PgDn PgDn PgDn Ctrl-K K Ctrl-Home Ctrl-K C", 3},
    {"Ctrl-Home Ctrl-K B PgDn Ctrl-K K Ctrl-End Ctrl-K C", 2}, {"Enter Enter Enter Enter", 1},
};

// Inside the Addendum Writer for long: its editing and block keys, and now
// and then over to another section.
const Weighted kWriterPool[] = {
    {"\"abc def \"", 6}, {"\"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do \"", 4},
    {"Enter", 6}, {"Del", 3}, {"Backspace", 3}, {"Ctrl-Y", 2}, {"Up", 3}, {"Down", 3}, {"Left", 2},
    {"Right", 2}, {"Home", 1}, {"End", 2}, {"PgUp", 2}, {"PgDn", 2}, {"Ctrl-Home", 2}, {"Ctrl-End", 2},
    {"Ctrl-PgUp", 1}, {"Ctrl-PgDn", 1}, {"Ins", 1}, {"Tab", 2}, {"Alt-I \"L\" Right Right \"R\" Esc", 1},
    {"Alt-C", 1}, {"Alt-M", 1}, {"Ctrl-K B", 3}, {"Ctrl-K K", 3}, {"Ctrl-K C", 3}, {"Ctrl-K V", 3},
    {"Ctrl-K Y", 2}, {"Ctrl-K H", 1}, {"Ctrl-K ?", 1}, {"Ctrl-K W \"BLK\" Enter", 2},
    {"Ctrl-K W \"BLK\" Enter Y", 1}, {"Ctrl-K R \"BLK\" Enter", 2}, {"Ctrl-K J \"BLK\" Enter Y", 1},
    {"Ctrl-Home Ctrl-K B Ctrl-End Ctrl-K K Ctrl-Home Ctrl-K C", 4},
    {"Ctrl-Home Ctrl-K B PgDn PgDn PgDn Ctrl-K K Ctrl-Home Ctrl-K C", 3},
    {"Ctrl-Home Ctrl-K B PgDn Ctrl-K K Ctrl-End Ctrl-K C", 3}, {"F6 \"1\" Enter", 1},
    {"Shift-F6 \"1\" Enter", 1}, {"F6 Enter Esc", 1}, {"Alt-X \"EARLIER\" Enter I", 1},
    {"Alt-X \"EARLIER\" Enter R", 1}, {"Alt-X \"DEMO\" Enter A", 1}, {"Alt-Z Y", 1}, {"F2", 1},
    {"F3 F1 Alt-A D Enter", 1}, {"F3 F1 Alt-A 1 Enter", 1}, {"Esc Esc F1 Alt-A C Enter", 1},
    {"Esc N Y", 1},
    {"\"Pneumonoultramicroscopicsilicovolcanoconiosis-Pneumonoultramicroscopicsilicovolcanoconiosis \"", 1},
};

template <size_t N>
std::string random_keys(std::mt19937& rnd, int n, const Weighted (&pool)[N]) {
    int total = 0;
    for (const Weighted& w : pool) total += w.weight;
    std::string keys;
    for (int i = 0; i < n; ++i) {
        int pick = int(rnd() % unsigned(total));
        for (const Weighted& w : pool) {
            if ((pick -= w.weight) < 0) {
                keys += std::string(w.keys) + " ";
                break;
            }
        }
    }
    return keys;
}

// Most scripts try to end with a word typed into the ending addenda and one
// into page A's first field, then a save; the rest run dry.
const char kTail[] =
    "Esc N Esc N Esc N Esc N F1 Alt-A 2 Enter Ctrl-End \"QZADD\" F3 Esc A Ctrl-Y \"QZMARK\" F3 Y "
    "Y q ";

int16_t le16(const std::string& b, size_t at) {
    return int16_t(uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8));
}

// What is wrong with an addendum file's layout, "" when nothing: the format
// byte, seven sections of whole records, and links that chain each section
// through lines of the pool no other record uses.
std::string koa_layout_problem(const std::string& b) {
    if (b.empty() || b[0] != 2) return "no format byte 2";
    size_t at = 1;
    std::set<int> used;
    auto take = [&used](int16_t line, std::string& why) {
        if (line < 0 || line >= kPoolLines) why = "line " + std::to_string(line) + " outside the pool";
        else if (!used.insert(line).second) why = "line " + std::to_string(line) + " used twice";
    };
    for (int s = 0; s < kSectionCount; ++s) {
        const std::string where = "section " + std::to_string(s) + " record at " + std::to_string(at) + ": ";
        std::vector<std::pair<int16_t, int16_t>> links;
        for (;;) {
            if (at >= b.size()) return where + "file ends";
            const size_t len = uint8_t(b[at]);
            if (len < 7 || at + 1 + len > b.size()) return where + "cut short";
            const std::string text(b.data() + at + 5, len - 7);
            if (b[at + len - 2] != 0 || text.find('\0') != std::string::npos ||
                text.size() > size_t(kLineTextMax))
                return where + "text is not one string of a line";
            const int16_t prev = le16(b, at + 1), next = le16(b, at + 3);
            at += 1 + len;
            if (links.empty() && prev == -1 && next == -1 && text.empty()) break;   // empty section
            links.emplace_back(prev, next);
            if (next == -1) break;
        }
        std::string why;
        for (size_t i = 0; i < links.size() && why.empty(); ++i) {
            // Line i is where the line before it points, and points back there.
            const int16_t self = i > 0 ? links[i - 1].second : links.size() > 1 ? links[1].first : 0;
            const int16_t back = i == 0 ? -1 : i == 1 ? links[1].first : links[i - 2].second;
            if (links[i].first != back) why = "line " + std::to_string(i) + " links back wrongly";
            else if (i > 0 || links.size() > 1) take(self, why);
        }
        if (!why.empty()) return where + why;
    }
    if (at != b.size()) return "bytes after the seventh section";
    return "";
}

// A library's header count and the entries a reader gets agree.
std::string library_problem(const std::string& host, const std::string& dos) {
    const std::string b = test_support::slurp(host);
    if (b.size() < 4) return "shorter than its header";
    if (le16(b, 0) != kDocVersion) return "not of version 511";
    const auto docs = read_docs(dos.c_str());
    if (!docs) return "does not load";
    if (docs->size() != size_t(uint16_t(le16(b, 2)))) return "count and entries disagree";
    return "";
}

class RandomKeys : public test_support::ProgramTest {
protected:
    void TearDown() override {
        plat::dosfs_unmap_all();
        free_field_values();
        add = addendum_state{};
    }

    void map_drive() {
        plat::dosfs_unmap_all();
        plat::dosfs_map_drive('C', inst.dir);
    }

    // Every report and addendum file of the installation's data folders.
    std::map<std::string, std::string> saved_files() const {
        std::map<std::string, std::string> out;
        for (const char* dir : {"DATA", "DEFAULT", "DOCS"}) {
            const fs::path p = fs::path(inst.dir) / dir;
            if (!fs::is_directory(p)) continue;
            for (const auto& e : fs::directory_iterator(p))
                out[std::string(dir) + "\\" + e.path().filename().string()] =
                    test_support::slurp(e.path().string());
        }
        return out;
    }

    static bool ends_with(const std::string& s, const char* ext) {
        return s.size() >= 4 && s.compare(s.size() - 4, 4, ext) == 0;
    }

    // The values of a report of the installation, "" when it does not load
    // whole (damaged, bad checksum).
    std::string report_values(const std::string& name) {
        map_drive();
        alloc_field_values();
        rpt = {};
        const ReportOpen r = open_report(("C:\\" + name).c_str());
        if (r.load != load_ok || !r.checksum_ok) return "";
        std::string out = "ok\n";
        for (int n = 0; n < kFieldCount; ++n) {
            const form_field* f = field_by_number(n);
            if (field_type(*f) != COMPUTED && f->value) out += std::string(f->value) + "\n";
        }
        return out;
    }

    // The lines of an addendum file's sections as the form program loads
    // them, "" when it does not load whole.
    std::string addenda_text(const std::string& name) {
        map_drive();
        alloc_addendum_pool();
        if (load_addenda(true, -1, ("C:\\" + name).c_str()) != addenda_loaded) return "";
        std::string out = "ok\n";
        for (int s = 0; s < kSectionCount; ++s) {
            int guard = 0;
            for (int l = add.head[s]; l >= 0 && guard <= kPoolLines; l = add.line[size_t(l)].next, ++guard)
                out += std::to_string(s) + " " + std::to_string(add.line[size_t(l)].flags) + " " +
                       add.line[size_t(l)].text + "\n";
            if (guard > kPoolLines) return "";
        }
        return out;
    }

    // What every saved file holds when it loads whole; a failure names the
    // file that does not.
    std::map<std::string, std::string> loaded(const std::map<std::string, std::string>& files,
                                              const std::string& where) {
        std::map<std::string, std::string> out;
        for (const auto& [name, bytes] : files) {
            if (ends_with(name, ".KOR")) {
                out[name] = report_values(name);
                EXPECT_NE(out[name], "") << name << " does not load whole after " << where;
            } else if (ends_with(name, ".KOA")) {
                const std::string why = koa_layout_problem(bytes);
                EXPECT_EQ(why, "") << name << " after " << where;
                out[name] = addenda_text(name);
                EXPECT_NE(out[name], "") << name << " does not load whole after " << where;
            } else if (ends_with(name, ".KOD") &&
                       (name.find('-') != std::string::npos || name == "DOCS\\SCRAP.KOD")) {
                map_drive();
                const std::string why = library_problem(inst.host("C:\\" + name), "C:\\" + name);
                EXPECT_EQ(why, "") << name << " after " << where;
                out[name] = bytes;
            } else if (ends_with(name, ".KOD")) {
                // A block file: its version words, the text and the end mark.
                EXPECT_TRUE(bytes.size() >= 6 && bytes.compare(0, 4, "\xff\x01\x01\x00", 4) == 0 &&
                            bytes.compare(bytes.size() - 2, 2, std::string("\0\x1a", 2)) == 0)
                    << name << " is no whole block file after " << where;
                out[name] = bytes;
            } else if (ends_with(name, ".KO$") || ends_with(name, ".KA$")) {
                ADD_FAILURE() << name << ": a damaged file was found after " << where;
            }
        }
        return out;
    }

    // One random session on `report`.
    void one(std::mt19937& rnd, const char* report, const std::string& label) {
        const char* length = std::getenv("TARV_RANDOM_LENGTH");
        const unsigned most = length ? unsigned(std::strtoul(length, nullptr, 10)) : 150;
        const int n = 30 + int(rnd() % (most ? most : 1));
        std::string keys = rnd() % 3 == 0 ? "F1 Alt-A 2 Enter " + random_keys(rnd, n, kWriterPool)
                                          : random_keys(rnd, n, kPool);
        if (rnd() % 4 != 0) keys += kTail;
        const Session s = inst.session(std::string("kor ") + report, keys);
        const std::string out = s.out + s.err;
        const std::string where = label + " (" + report + ", keys: " + keys + ")\n" + out;
        ASSERT_TRUE(s.code == 0 || s.code == plat::kScriptExhaustedExit) << "exit " << s.code << ", " << where;
        // Every program the launcher ran ended by itself or at the script's end.
        for (const auto& r : s.runs)
            EXPECT_TRUE(r.exit == "0" || r.exit == std::to_string(plat::kScriptExhaustedExit) || r.exit == "outside")
                << r.command << " ended with " << r.exit << ", " << where;
        EXPECT_EQ(out.find("runtime error"), std::string::npos) << where;
        EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << where;
        EXPECT_EQ(s.find("Damaged"), nullptr) << where << s.find("Damaged")->text();

        // The words on the screen as the last save was asked for are in the
        // files; the report the form showed (it may not be the first one:
        // the file selector can open another) names them.
        std::string saved_report;
        bool addendum_word = false, writer_word = false;
        for (const auto& f : s.screens) {
            if (f.rows.size() != 25) continue;
            if (f.has("Remaining Lines:")) writer_word = f.has("QZADD");
            if (f.has("Import Addendum")) writer_word = false;
            if (f.row(24).rfind("Are you sure", 0) == 0 && f.row(0).rfind("A-1", 0) == 0 && f.has("QZMARK")) {
                std::string name = f.row(0).substr(f.row(0).find_last_of(' ') + 1);
                saved_report = name == "DEFAULTS" ? "DEFAULT\\DEFAULTS" : "DATA\\" + name;
                addendum_word = writer_word;
            }
        }
        if (std::getenv("TARV_RANDOM_SEEDS"))
            std::fprintf(stderr, "  exit %d, %zu screens, saved %s%s\n", s.code, s.screens.size(),
                         saved_report.empty() ? "-" : saved_report.c_str(),
                         addendum_word ? " with its addendum" : "");
        const auto before = saved_files();
        const auto values = loaded(before, where);
        if (!saved_report.empty()) {
            const auto r = values.find(saved_report + ".KOR");
            EXPECT_TRUE(r != values.end() && r->second.find("\nQZMARK") != std::string::npos)
                << "the typed word is lost from " << saved_report << ".KOR: " << where;
            const auto a = values.find(saved_report + ".KOA");
            if (addendum_word) {
                EXPECT_TRUE(a != values.end() && a->second.find("QZADD") != std::string::npos)
                    << "the typed word is lost from " << saved_report << ".KOA: " << where;
            }
        }
        if (HasFailure()) return;

        // A second visit that only opens every addendum section and saves
        // keeps every report, addendum and library as it was.
        const Session again = inst.session(
            std::string("kor ") + report,
            "F1 Alt-A 1 Enter F3 Down Enter F3 Down Enter F3 Down Enter F3 Down Enter F3 Down Enter F3 "
            "Down Enter F3 Esc F3 Y q");
        ASSERT_EQ(again.code, 0) << where << again.out << again.err;
        EXPECT_EQ(again.find("Damaged"), nullptr) << where << again.find("Damaged")->text();
        const auto after = loaded(saved_files(), where + "\nand a plain save");
        for (const auto& [name, v] : values) {
            const auto it = after.find(name);
            if (it == after.end()) ADD_FAILURE() << name << " gone on a plain save after " << where;
            else EXPECT_EQ(it->second, v) << name << " changed on a plain save after " << where;
        }
    }
};

TEST_F(RandomKeys, NewFeaturesNeverBreakKorNorWhatItSaves) {
    const char* const reports[] = {"NEW.KOR", "DEMO.KOR", "EARLIER.KOR", "DEFAULTS.KOR"};
    const char* env_seeds = std::getenv("TARV_RANDOM_SEEDS");
    const char* env_first = std::getenv("TARV_RANDOM_SEED");
    std::vector<unsigned> seeds = {20261224, 20261225, 20261226, 20261227,
                                   20261228, 20261229, 20261230, 20261231};
    if (env_seeds) {
        seeds.clear();
        const unsigned first = env_first ? unsigned(std::strtoul(env_first, nullptr, 10)) : 1;
        for (unsigned n = 0; n < unsigned(std::strtoul(env_seeds, nullptr, 10)); ++n) seeds.push_back(first + n);
    }
    for (unsigned seed : seeds) {
        std::mt19937 rnd(seed);
        const char* report = reports[rnd() % std::size(reports)];
        if (env_seeds) std::fprintf(stderr, "seed %u %s\n", seed, report);
        // Each seed on an installation of its own, so that one seed's
        // failure is found again by that seed alone.
        if (seed != seeds.front()) {
            std::error_code ec;
            fs::remove_all(inst.dir, ec);
            ASSERT_TRUE(inst.init());
        }
        // The settings that change how text is typed and taken back.
        std::string settings;
        for (const char* name : {"insert_mode", "auto_import", "upper_case_text", "overflow_to_addendum"}) {
            const char* value = rnd() % 2 ? "1" : "0";
            inst.setting(name, value);
            settings += std::string(" ") + name + "=" + value;
        }
        const char* autosave = rnd() % 3 == 0 ? "2" : "0";   // page entries between saves
        inst.setting("autosave_count", autosave);
        settings += std::string(" autosave_count=") + autosave;
        one(rnd, report,
            "seed " + std::to_string(seed) + " (again: TARV_RANDOM_SEED=" + std::to_string(seed) +
                " TARV_RANDOM_SEEDS=1;" + settings + ")");
        if (HasFailure() && !env_seeds) return;
    }
}

}  // namespace
