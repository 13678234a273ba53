#pragma once
// An INI file at the settings path, so that start-up does not ask for one.

namespace qmtest {

// True when the file is there (made empty if it was not).
bool Ensure_Ini_File();

}  // namespace qmtest
