#pragma once

#include <QString>

// What start-up does before any window exists, split out so it can be tested.
namespace startup {

// Creates the data folder (all parents, private) and logs it.
QString prepareDataFolder();

// True when the three tools are present in `toolFolder` (which ends in "/").
bool toolsPresent(const QString &toolFolder);

// Unpacks the bundle resource into `dataFolder` when a tool is missing; true when
// it unpacked all of them. A failed, partial or overlong unpack leaves nothing
// behind and is logged; the next start tries again.
bool ensureTools(const QString &dataFolder,
                 const QString &unzipProgram = QStringLiteral("/usr/bin/unzip"),
                 int unzipWaitMs = 120000);

// The private work folder (with its trailing "/"); created when missing, and
// refused for another folder in the data folder when something else is there.
QString prepareWorkFolder();

// Everything above, then the tool paths, sound base and work folder of gUserInfo.
void run();

// Before the application object exists: the windows draw with the raster engine and
// the web view with Qt Quick's software renderer, so no OpenGL stack is loaded at
// start (on X11 it would be, for every top-level window). A value the user set stays.
void chooseRenderers();

} // namespace startup
