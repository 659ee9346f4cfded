#pragma once

#include "MRRecordManager.h"

#include <QList>
#include <QString>

#include <functional>

// The recorder's face to the sound system: device preparation, the preferred
// device names and the microphone permission. One instance for the program.
class OCInterface
{
public:
    static OCInterface *instance();

    // 0 authorised (a capture source exists), 1 refused (none, or no sound
    // server), 2 not yet asked, 3 any other answer.
    int micPermissionStatus();
    void requestMicPermission();
    void openMicPrivacySettings();
    void prepareDevices(const QString &micName, const QString &outputName);
    QString preferredMicName();
    QString preferredHeadphoneName();
    // Page source: 0 all, 1 system sound, 2 microphone.
    void setRecordType(int type);
    // Removes the devices made for a recording; at its end and at quit.
    void restoreDevices();
    // Runs at quit before the devices are removed (the recorder saves its
    // recording there).
    void setBeforeQuitRestore(std::function<void()> f) { beforeQuitRestore_ = std::move(f); }

    const MRRecordManager &manager() const { return manager_; }

    // The name walk of both preferred names: a device whose name begins with
    // one of the two prefixes gives that prefix; otherwise the last built-in
    // device; otherwise the current device; otherwise nothing.
    static QString preferredName(const QList<pulse::AudioDevice> &devices,
                                 const QString &currentUid, const QString &firstPrefix,
                                 const QString &secondPrefix);

private:
    OCInterface();
    MRRecordManager manager_;
    std::function<void()> beforeQuitRestore_;
};
