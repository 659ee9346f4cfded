#pragma once

#include <QString>

// Output file names shared by every page that writes results.
namespace outputnames {

// The file name up to its last "."; a name without "." is taken whole.
QString outputNameFor(const QString &fileName);

// Not empty and none of the characters a file name cannot carry: " * / : < > ? \ |
bool acceptableOutputName(const QString &name);

// How a page counts its names: stem + before + n + after + extension for n =
// first .. last, after the stem alone when `bareFirst`.
struct NameRule
{
    QString before;
    QString after;
    int first;
    int last; // the names never run out when negative
    bool bareFirst;

    // name.ext, name_1.ext .. name_999.ext
    static NameRule bare() { return {QStringLiteral("_"), QString(), 1, 999, true}; }
    // name_1.ext .. name_999.ext (cut fragments count on from a name that may end in one)
    static NameRule numbered() { return {QStringLiteral("_"), QString(), 1, 999, false}; }
    // name(0).ext, name(1).ext, ... without end
    static NameRule parenthesised()
    {
        return {QStringLiteral("("), QStringLiteral(")"), 0, -1, false};
    }
    // name-1.ext .. name-999.ext
    static NameRule dashed() { return {QStringLiteral("-"), QString(), 1, 999, false}; }
};

// The first name of `rule` in `folder` that neither exists (a dangling link
// counts as existing) nor is reserved; empty when all are taken. `extension`
// has its dot (".mp3").
QString freeOutputPath(const QString &folder, const QString &name, const QString &extension,
                       const NameRule &rule = NameRule::bare());

// Names picked for runs that have not ended yet, process-wide and thread-safe,
// so that two rows started at the same moment never write the same file.
void reserveOutputPath(const QString &path);
void releaseOutputPath(const QString &path);
bool isOutputPathReserved(const QString &path);

// freeOutputPath and reserveOutputPath under one lock; empty when no name is free.
QString reserveFreeOutputPath(const QString &folder, const QString &name, const QString &extension,
                              const NameRule &rule = NameRule::bare());

// Creates `path` exclusively (no link followed, mode 0644), so that a file
// another program made there after the choice is never written over; false
// when it exists or cannot be made.
bool claimOutputFile(const QString &path);

} // namespace outputnames
