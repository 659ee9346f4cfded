#pragma once

#include <QString>

// Output file names shared by every page that writes results.
namespace outputnames {

// The file name up to its last "."; a name without "." is taken whole.
QString outputNameFor(const QString &fileName);

// Not empty and none of the characters a file name cannot carry: " * / : < > ? \ |
bool acceptableOutputName(const QString &name);

// The first of folder/name.ext, folder/name_1.ext ... folder/name_999.ext that
// neither exists (a dangling link counts as existing) nor is reserved; empty
// when all are taken. `extension` has its dot (".mp3").
QString freeOutputPath(const QString &folder, const QString &name, const QString &extension);

// Names picked for runs that have not ended yet, process-wide and thread-safe,
// so that two rows started at the same moment never write the same file.
void reserveOutputPath(const QString &path);
void releaseOutputPath(const QString &path);
bool isOutputPathReserved(const QString &path);

// freeOutputPath and reserveOutputPath under one lock; empty when no name is free.
QString reserveFreeOutputPath(const QString &folder, const QString &name, const QString &extension);

// Creates `path` exclusively (no link followed, mode 0644) right before the run
// that writes it, so that a file another program made there after the choice
// is never written over; false when it exists or cannot be made.
bool claimOutputFile(const QString &path);

// reserveFreeOutputPath and claimOutputFile together: a name that is taken
// between the two is passed over for the next free one. The path returned is
// reserved and claimed (release it and, for a failed run, remove it);
// empty when no name is free or the folder takes no file.
QString claimFreeOutputPath(const QString &folder, const QString &name, const QString &extension);

// As claimFreeOutputPath, but the counter is always there: name_1.ext ..
// name_999.ext (cut fragments count on from a name that may end in one).
QString claimFreeNumberedPath(const QString &folder, const QString &name, const QString &extension);

} // namespace outputnames
