// DOS date and time, and waits that end early on a key. Tests install a fake
// clock that advances only when a wait asks it to.
#pragma once
#include <cstdint>

namespace plat {

struct DosDate { int year, month, day, weekday; };
struct DosTime { int hour, minute, second, hundredths; };

DosDate clock_date();
DosTime clock_time();
// Seconds since an arbitrary epoch, one-second resolution (the DOS clock).
long clock_seconds();
// Milliseconds, monotonic.
int64_t clock_ms();

// Waits up to `ms` milliseconds; returns early (true) when a key is available.
bool clock_wait_key(int64_t ms);
// Sleeps without looking at the keyboard.
void clock_sleep(int64_t ms);

// Fake clock for tests: time stands still except when a wait advances it.
void clock_use_fake(int64_t start_ms, DosDate date);
void clock_use_real();
bool clock_is_fake();

}  // namespace plat
