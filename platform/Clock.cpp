/*
 * Implements the real clock and a process-wide slot that Clock() reads. An installed clock wins;
 * otherwise a SystemClock built on first use answers. The slot is an unlocked plain pointer.
 */
#include "platform/Clock.h"

#include <time.h>

#include <cerrno>

namespace plat {

uint32_t SystemClock::TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Truncating to 32 bits wraps every 2^32 ms, about 49.7 days.
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void SystemClock::Sleep(uint32_t milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the remaining time back into ts, so an EINTR resumes only the rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int64_t SystemClock::Now() { return static_cast<int64_t>(::time(nullptr)); }

namespace {
ClockService* g_clock = nullptr;
}

ClockService& Clock() {
    if (g_clock) return *g_clock;
    static SystemClock system;
    return system;
}

ClockService* SetClockService(ClockService* clock) {
    ClockService* previous = g_clock;
    // The caller keeps ownership of both clocks.
    g_clock = clock;
    return previous;
}

std::tm LocalTime(int64_t when) {
    time_t t = static_cast<time_t>(when);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

}  // namespace plat
