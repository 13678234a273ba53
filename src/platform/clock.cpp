/*
 * Reads the system-wide monotonic clock in milliseconds, sleeps the calling thread, and works out
 * how long this process has run from the start time in /proc/self/stat, measured against the
 * boot-time clock.
 */
#include "platform/clock.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qm {
uint32_t Tick_Count() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Truncating to 32 bits wraps the tick about every 49.7 days (2^32 ms), so callers compare ticks
  // by unsigned difference.
  return static_cast<uint32_t>(ms);
}
void Sleep_ms(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
int64_t Ms_Since_Process_Start() {
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return -1;
  char buf[1024] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  // Field 22 (starttime) counts from field 3, after the name's closing ")".
  const char* p = std::strrchr(buf, ')');
  if (!p || n == 0) return -1;
  ++p;
  // p starts at the space before field 3, and each step moves to the space before the next field,
  // so after 19 steps it stands before field 22.
  for (int field = 3; field < 22 && p; ++field) p = std::strchr(p + 1, ' ');
  if (!p) return -1;
  const long long start_ticks = std::strtoll(p + 1, nullptr, 10);
  const long hz = sysconf(_SC_CLK_TCK);
  timespec now{};
  if (hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const int64_t now_ms = int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
  // starttime counts clock ticks since boot, hence CLOCK_BOOTTIME; for example, with hz 100, 4500
  // ticks give 45000 ms, which is subtracted from the current boot time.
  return now_ms - start_ticks * 1000 / hz;
}

}  // namespace qm
