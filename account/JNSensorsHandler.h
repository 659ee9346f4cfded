#pragma once

#include <QString>

// Start-up analytics. No protocol is agreed with any server, so the calls are
// logged and nothing is sent; the addresses come from "qskSet.ini"
// ("Analytics/DebugUrl", "Analytics/ReleaseUrl") and are never logged.
class JNSensorsHandler
{
public:
    static void registerSensors(bool testMode);
    static void trackLaunch();

    // The server address chosen by the last registration.
    static QString serverUrl();
};
