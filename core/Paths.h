#pragma once

#include <QString>

// The per-user data folder (settings, progress files, the unpacked tools).
QString appDataFolder();

// A name that no other call in this process returns: the milliseconds since
// midnight plus a process-wide counter. Used for progress and list files.
QString uniqueTimeName();

// Creates `path` with all missing parents and makes it private (0700).
bool makePrivateFolder(const QString &path);

// True when `path` is a real folder (not a symbolic link) owned by this user.
bool isOwnPrivateFolder(const QString &path);
