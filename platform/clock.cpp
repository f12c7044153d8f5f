/*
 * Supplies the date, the time and waits from either the system clocks or a fake one held in
 * globals. Readings test g_fake first, so a switch takes effect at the next call. In real use the
 * date and time come from the wall clock, while clock_ms() and the key wait use a steady clock
 * that setting the system time does not move.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/display.h"
#include "platform/keyboard.h"

namespace plat {

namespace {
bool g_fake = false;
int64_t g_fake_ms = 0;
DosDate g_fake_date{1990, 1, 1, 1};

int64_t real_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Without a person at the keyboard nothing can arrive during a wait: scripted
// runs and the fake clock let time pass at once.
bool instant_waits() { return g_fake || display_kind() == DisplayKind::headless; }
}  // namespace

DosDate clock_date() {
    if (g_fake) return g_fake_date;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DosDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

DosTime clock_time() {
    if (g_fake) {
        int64_t s = g_fake_ms / 1000;
        // With g_fake_ms at 3725670, s is 3725 and the result is 1:02:05 and 67 hundredths.
        return DosTime{int(s / 3600 % 24), int(s / 60 % 60), int(s % 60), int(g_fake_ms % 1000 / 10)};
    }
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    int hs = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10);
    return DosTime{tm.tm_hour, tm.tm_min, tm.tm_sec, hs};
}

long clock_seconds() { return long(clock_ms() / 1000); }

int64_t clock_ms() { return g_fake ? g_fake_ms : real_ms(); }

bool clock_wait_key(int64_t ms) {
    if (kbd_available()) return true;
    if (instant_waits()) {
        // The fake clock moves by the whole span at once; a negative span counts as zero.
        if (g_fake) g_fake_ms += ms > 0 ? ms : 0;
        return kbd_available();
    }
    const int64_t end = real_ms() + (ms > 0 ? ms : 0);
    for (;;) {
        if (kbd_available()) return true;
        int64_t left = end - real_ms();
        if (left <= 0) return false;
        // Short naps bound the delay before a key is noticed: 25 ms is slept as about 10, 10 and
        // 5.
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 10 ? left : 10));
    }
}

void clock_sleep(int64_t ms) {
    if (ms <= 0) return;
    if (instant_waits()) {
        if (g_fake) g_fake_ms += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void clock_use_fake(int64_t start_ms, DosDate date) {
    g_fake = true;
    g_fake_ms = start_ms;
    g_fake_date = date;
}

void clock_use_real() { g_fake = false; }
bool clock_is_fake() { return g_fake; }

}  // namespace plat
