// The debug lines that time the program's start-up.
#pragma once

// One debug line with the milliseconds since the process started; on the UI
// thread, whose start is the process's.
void LogStartupMilestone(const wchar_t* what);
