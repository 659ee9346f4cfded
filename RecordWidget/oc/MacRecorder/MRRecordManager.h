#pragma once

#include "PulseAudio.h"

#include <QString>

// Prepares the recording devices on the sound server. "MR-InputDevice" (the
// microphone and the system sound together) is a null sink fed by two
// loopbacks and recorded from its monitor; the loopback input "BlackHole 2ch"
// is the default sink's monitor, so the system sound is heard and captured
// without any output device of our own.
class MRRecordManager
{
public:
    using AudioDevice = pulse::AudioDevice;

    MRRecordManager() = default;
    MRRecordManager(const MRRecordManager &) = delete;
    MRRecordManager &operator=(const MRRecordManager &) = delete;

    // 0 prepared; 80 no microphone of that name; 81 no loopback input;
    // 82 "MR-InputDevice" could not be made; 90 no output of that name.
    int prepareDevice(const QString &micName, const QString &outputName);
    int loadInputDevice(const QString &micName);
    int loadOutputDevice(const QString &outputName);
    void loadMRInputDevice();

    // Returns 0 on success. Only valid object names are accepted.
    int createAggregateDevice(const QString &name, const QString &firstUid,
                              const QString &secondUid);
    // Unloads every module that makes up the aggregate of that name,
    // including ones left behind by an earlier run.
    int destroyAggregateDevice(const QString &name);

    int switchRecordType(int type);
    // Removes the aggregate made by this manager (recording end, quit).
    void restoreDevice();

    int recordType = 0; // 0 microphone, 1 system sound, 2 all
    AudioDevice builtInputDevice;
    AudioDevice builtOutputDevice;
    AudioDevice soundflowerInputDevcie;
    AudioDevice aggregateInputDevcie;
    AudioDevice selectInputDevice;

private:
    bool ownsAggregate_ = false;
};
