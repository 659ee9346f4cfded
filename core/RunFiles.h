#pragma once

#include <QString>

// What a run of the program leaves behind when it dies (a crash, kill -9): its
// progress files, list files, intermediates, the temporary names its jobs
// write, and its own work folder. Each run keeps a locked record of them in
// the data folder; the next start removes what a run whose lock has gone
// noted, and never anything a live run noted or a user's file.
namespace runfiles {

// Removes what dead runs left, then starts this run's record in `dataFolder`.
// Returns this run's own work folder inside `workFolder` (with a trailing "/"),
// or `workFolder` itself when it cannot be made. A second call returns the same.
QString begin(const QString &dataFolder, const QString &workFolder);

// Notes a file this run is about to make and removes itself; thread-safe, one
// write. Nothing before begin() (tests that run jobs without a start).
void note(const QString &path);

// The clean end of this run: its own work folder and record go.
void end();

} // namespace runfiles
