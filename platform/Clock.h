// Time: a millisecond tick counter, sleeping and the local time. Tests
// install a manual clock so that nothing waits in real time.
#pragma once

#include <cstdint>
#include <ctime>

namespace plat {

class ClockService {
public:
    virtual ~ClockService() = default;
    // Milliseconds since an arbitrary start; wraps at 2^32 like the
    // platform's tick count.
    virtual uint32_t TickCount() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    // Seconds since the epoch, for time stamps.
    virtual int64_t Now() = 0;
};

class SystemClock : public ClockService {
public:
    uint32_t TickCount() override;
    void Sleep(uint32_t milliseconds) override;
    int64_t Now() override;
};

// A clock that moves only when slept on or advanced.
class ManualClock : public ClockService {
public:
    explicit ManualClock(uint32_t startTick = 1000, int64_t startTime = 1700000000)
        : tick_(startTick), time_(startTime) {}
    uint32_t TickCount() override { return tick_; }
    void Sleep(uint32_t milliseconds) override {
        slept_ += milliseconds;
        Advance(milliseconds);
    }
    int64_t Now() override { return time_ + static_cast<int64_t>(elapsed_ / 1000); }
    void Advance(uint32_t milliseconds) {
        tick_ += milliseconds;
        elapsed_ += milliseconds;
    }
    uint64_t TotalSlept() const { return slept_; }

private:
    uint32_t tick_;
    int64_t time_;
    uint64_t elapsed_ = 0;
    uint64_t slept_ = 0;
};

ClockService& Clock();
// Installs a clock (null restores the system clock); returns the previous one.
ClockService* SetClockService(ClockService* clock);

inline uint32_t GetTickCount() { return Clock().TickCount(); }
inline void Sleep(uint32_t milliseconds) { Clock().Sleep(milliseconds); }

// Broken-down local time of a time stamp (thread-safe).
std::tm LocalTime(int64_t when);

class ScopedClock {
public:
    explicit ScopedClock(ClockService* clock) : previous_(SetClockService(clock)) {}
    ~ScopedClock() { SetClockService(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    ClockService* previous_;
};

}  // namespace plat
