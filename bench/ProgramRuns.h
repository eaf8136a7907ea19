#pragma once
// The program and the minimal one started as a user starts them, and what their debug logs tell.
#include <windows.h>

#include <string>

#include "RegistryValue.h"

namespace klbench {

// The programs started as tools/run.sh starts the program: each in the
// program's Wine desktop (named at each start) of the screen's size, at the
// phone's dots per inch for it (96 at 240 x 320, 192 at 480 x 640), which
// Wine reads once at a process's start. This process keeps the 96 it
// started with.
class ProgramStartSetting {
public:
    ProgramStartSetting();

    int dpi = 0;
    std::wstring size;
    bool ok = false;

private:
    RegistryValue m_dpi, m_size;
};

struct Milestones {
    double firstFrame = -1;
    double allLoaded = -1;
    double firstRows = -1;    // the first loaded rows painted
    double longestTick = -1;  // the longest loader tick, in ms
    double loaderTicks = -1;
    double longestAnswer = -1;  // the longest a message to the window waited for its answer while loading
    int answers = 0;

    void Read(const std::string& log);
};

// Whether a run waits for the lists to load, and whether it probes the
// window's answers meanwhile.
enum class WaitFor { FirstFrame, AllLoaded };
enum class Probe { No, Answers };

// The program started after the machine has settled from whatever ran
// before: every start of the start cases waits the same.
Milestones SettledRun(const std::wstring& program, const std::wstring& store, WaitFor waitFor, double timeoutMs,
                      DWORD settleMs, Probe probe = Probe::No);

}  // namespace klbench
