/*
 * Keeps one process-wide plan that the file layer consults through the header's inline check while
 * fault_detail::g_armed is set. Each arming call resets the plan, its counter and its recorded
 * call kinds before raising the flag, so numbering starts at the next call. Hit numbers every call
 * from 1, records its kind, and acts only on the call whose number equals the planned one, by
 * returning the errno or ending the process. Disarming clears only the flag, so counts and kinds
 * stay readable afterwards.
 */
#include "platform/fault_injection.h"

#include <unistd.h>

#include <vector>

namespace qm {

namespace fault_detail {
bool g_armed = false;
}  // namespace fault_detail

namespace {

struct Plan {
  int64_t at = 0;  // 0: count only
  int error = 0;
  bool stop = false;
  int64_t calls = 0;
  bool fired = false;
  std::vector<File_Call> kinds;
};

// A function-local static, built on first use.
Plan& The_Plan() {
  static Plan p;
  return p;
}

void Arm(int64_t at, int error, bool stop) {
  Plan& p = The_Plan();
  p = Plan{};
  p.at = at;
  p.error = error;
  p.stop = stop;
  fault_detail::g_armed = true;
}

}  // namespace

int fault_detail::Hit(File_Call call) {
  Plan& p = The_Plan();
  ++p.calls;
  p.kinds.push_back(call);
  // Calls are numbered from 1, so the counting plan (at = 0) never fires. With at = 3, calls 1 and
  // 2 return 0 and call 3 fires. A Fault_Fail_At with error 0 marks the plan fired but still lets
  // the call go on.
  if (p.calls != p.at) return 0;
  p.fired = true;
  // No destructors, no buffers flushed: what is on disk stays as it is.
  if (p.stop) ::_exit(Fault_Stop_Exit);
  return p.error;
}

void Fault_Count() {
  Arm(0, 0, false);
}

void Fault_Fail_At(int64_t nth, int error) {
  Arm(nth, error, false);
}

void Fault_Stop_At(int64_t nth) {
  Arm(nth, 0, true);
}

void Fault_Disarm() {
  fault_detail::g_armed = false;
}

int64_t Fault_Calls() {
  return The_Plan().calls;
}

bool Fault_Fired() {
  return The_Plan().fired;
}

File_Call Fault_Call_Kind(int64_t nth) {
  // vector::at throws std::out_of_range when nth is 0, negative or beyond the calls seen.
  return The_Plan().kinds.at(static_cast<size_t>(nth - 1));
}

const char* File_Call_Name(File_Call call) {
  switch (call) {
    case File_Call::Write:
      return "write";
    case File_Call::Sync:
      return "sync";
    case File_Call::Rename:
      return "rename";
    case File_Call::Unlink:
      return "unlink";
  }
  return "?";
}

}  // namespace qm
