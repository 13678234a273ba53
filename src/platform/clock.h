#pragma once
// Millisecond tick of the system-wide monotonic clock, wrapped to 32 bits so
// that ticks of different processes compare; and a sleep.
#include <cstdint>

namespace qm {
uint32_t Tick_Count();
void Sleep_ms(uint32_t ms);
// Milliseconds since this process was started (the kernel's start time, in
// clock ticks of 10 ms); -1 when the system does not say.
int64_t Ms_Since_Process_Start();
}  // namespace qm
