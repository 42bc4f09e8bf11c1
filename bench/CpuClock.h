#pragma once

#include <ctime>

/** This thread's CPU time in seconds, which other work on the machine does not add to. */
inline double cpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double> (ts.tv_sec) + static_cast<double> (ts.tv_nsec) * 1.0e-9;
}
