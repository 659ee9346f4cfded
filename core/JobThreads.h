#pragma once

#include <atomic>
#include <functional>

// Jobs that run on threads of their own (noise suppression, background music).
// The threads are joinable and registered, so that the program can stop and
// join them before the pages they report to are gone.
namespace jobthreads {

// Runs `work` on a registered thread. `stop` becomes true when the program
// closes; the work checks it at each poll, then stops its FfmpegJob and returns.
void start(std::function<void(const std::atomic_bool &stop)> work);

// Sets every flag and joins every thread, waiting at most `ms` in all; a thread
// still running then is left to end alone. True when all were joined.
bool stopAll(int ms);

// Threads started and not yet joined.
int running();

} // namespace jobthreads
