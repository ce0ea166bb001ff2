// A fault switch of CreateThread for tests: the thread creation after the next `skip`
// successful ones fails once with ERROR_NOT_ENOUGH_MEMORY, as when the system refuses a thread,
// so a test can show what a component does when its worker cannot start. Process-wide; safe from
// any thread.
#pragma once

namespace win32 {

// Arms the switch; -1 disarms it.
void FailThreadCreation(int skip);
// True when the armed switch fires for this creation (then it disarms itself).
bool ThreadCreationFails();

}  // namespace win32
