// What a process costs, read from outside it through the kernel: CPU time to the nanosecond and
// peak resident memory. Shared by every desktop figure of the benchmark.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

// The CPU time of the whole process, every thread together, those that have ended included, in
// nanoseconds (its process CPU clock); nullopt for a process that is gone.
std::optional<long long> cpuNanoseconds(pid_t pid);

// The process's peak resident memory (VmHWM) in MB, or NAN for a process that is gone.
double peakResidentMb(pid_t pid);

// The process's command name as the kernel keeps it (at most 15 bytes), or "".
std::string processName(pid_t pid);

// Each process's CPU time at one moment.
struct CpuReading {
    std::map<pid_t, long long> nanoseconds;
    double seconds = 0; // on the monotonic clock
};
CpuReading readCpu(const std::vector<pid_t>& processes);

// The share of one core, in %, that `processes` took between two readings. A process first seen
// in `after` counts in full; one gone by then is left out.
double cpuShare(const CpuReading& before, const CpuReading& after,
                const std::vector<pid_t>& processes);

// The processes of a wine prefix split into the program's own (the process that runs
// `programFile`, whose command name is that file's name) and wine's (the server and every
// service and desktop wine runs beside it).
struct WineSplit {
    std::vector<pid_t> program;
    std::vector<pid_t> wine;
};
WineSplit splitWineProcesses(const std::vector<std::pair<pid_t, std::string>>& processesAndNames,
                             const std::string& programFile);

} // namespace bench
