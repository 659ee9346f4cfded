/*
 * Registration picks one of two addresses from the settings file by mode and keeps it in a
 * file-level string, which serverUrl() hands back; the launch call only leaves a log line.
 */
#include "JNSensorsHandler.h"

#include "AccountLog.h"
#include "ServiceSettings.h"

#include <QFileInfo>
#include <QSettings>

namespace {

QString gServerUrl;

} // namespace

void JNSensorsHandler::registerSensors(bool testMode)
{
    const QString file = AccountServiceSettings::defaultFile();
    QString url;
    if (QFileInfo::exists(file)) {
        QSettings ini(file, QSettings::IniFormat);
        url = ini.value(testMode ? QStringLiteral("Analytics/DebugUrl")
                                 : QStringLiteral("Analytics/ReleaseUrl"))
                  .toString();
    }
    // Assigned without a condition, so registering again with the file gone replaces an earlier
    // address by an empty one.
    gServerUrl = url;
    QSK_LOG << "registerSensors" << (testMode ? "debug" : "release")
            << (url.isEmpty() ? "no server" : "server set");
}

void JNSensorsHandler::trackLaunch()
{
    QSK_LOG << "trackLaunch";
}

QString JNSensorsHandler::serverUrl()
{
    return gServerUrl;
}
