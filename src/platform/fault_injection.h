#pragma once
// Test control of the file layer (platform/files.h): every write, sync,
// rename and unlink of the program asks Fault_Check() first. A test can count
// those calls over one operation, make the Nth fail with a chosen errno, or
// end the process at the Nth as a crash would. Unarmed, the check is one
// load and a branch.

#include <cstdint>

namespace qm {

enum class File_Call { Write, Sync, Rename, Unlink };

namespace fault_detail {
extern bool g_armed;
int Hit(File_Call call);
}  // namespace fault_detail

// 0 to go on; otherwise the errno the call must fail with (nothing done).
inline int Fault_Check(File_Call call) {
  return fault_detail::g_armed ? fault_detail::Hit(call) : 0;
}

// Counts calls from now on, failing none.
void Fault_Count();
// The `nth` call from now on (1 = the next) fails with `error`; only that one.
void Fault_Fail_At(int64_t nth, int error);
// The process ends with _exit(Fault_Stop_Exit) in place of the `nth` call.
inline constexpr int Fault_Stop_Exit = 86;
void Fault_Stop_At(int64_t nth);
// Back to plain calls.
void Fault_Disarm();

// Calls seen since arming, and whether the planned fault has happened.
int64_t Fault_Calls();
bool Fault_Fired();
// The kind of the nth call seen since arming (1-based).
File_Call Fault_Call_Kind(int64_t nth);
const char* File_Call_Name(File_Call call);

}  // namespace qm
