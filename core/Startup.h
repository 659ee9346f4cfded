#pragma once

#include <QString>

// What start-up does before any window exists, split out so it can be tested.
namespace startup {

// Creates the data folder (all parents, private) and logs it.
QString prepareDataFolder();

// True when the three tools are present in `toolFolder` (which ends in "/").
bool toolsPresent(const QString &toolFolder);

// Unpacks the bundle resource into `dataFolder` when a tool is missing; returns
// whether it unpacked.
bool ensureTools(const QString &dataFolder);

// The private work folder (with its trailing "/"); created when missing.
QString prepareWorkFolder();

// Everything above, then the tool paths, sound base and work folder of gUserInfo.
void run();

} // namespace startup
