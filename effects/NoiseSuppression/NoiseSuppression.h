#pragma once

#include <cstdint>

// Cleans a WAV file of background noise: reads it as 16-bit samples, runs one
// suppressor per channel in 10 ms frames at `policy` (0 mildest .. 3 strongest)
// and writes a 16-bit PCM WAV file with the same rate and channel count.
// Only 8000 and 16000 Hz are accepted. Returns false, leaving nothing at
// `outputPath`, when reading, suppressing or writing fails. Paths are UTF-8.
bool noise_suppression(const char *inputPath, const char *outputPath, int policy);

// Reads a whole WAV (also WAVE_FORMAT_EXTENSIBLE or RF64) file of any sample
// format as interleaved signed 16-bit samples. Returns a buffer to release with
// free(), or null. `totalSampleCount` becomes channels x frames; the rate and
// channel count are set in every case (0 after a failure).
int16_t *wavRead_int16(const char *path, uint32_t *sampleRate, uint64_t *totalSampleCount,
                       uint32_t *channels);

// Runs the suppressor in place over an interleaved buffer. Samples after the
// last whole 10 ms frame of every channel are left as they are. Returns 1 on
// success, -1 on failure.
int nsProcess(int16_t *buffer, uint32_t sampleRate, uint64_t totalSampleCount, uint32_t channels,
              int policy);

// Writes an interleaved 16-bit buffer as a canonical 44-byte-header PCM WAV
// file, replacing `path` only once the whole file is written. Returns false,
// leaving `path` untouched, when the file cannot be created or fully written.
bool wavWrite_int16(const char *path, const int16_t *buffer, uint32_t sampleRate,
                    uint64_t totalSampleCount, uint32_t channels);
