#pragma once

#include <QString>

#include <atomic>

// AMR-NB output where ffmpeg has no encoder for it: ffmpeg decodes the input to
// raw 8 kHz mono 16-bit samples, and these functions write the storage file.
namespace amr {

// The encoder mode (0 = 4.75 kbit/s .. 7 = 12.2 kbit/s) of a row bit rate
// "4.75k" .. "12.20k"; 7.40k for any other text, as the settings panel does.
int modeFor(const QString &bitrate);

// Encodes the raw little-endian samples of `pcmPath` into `amrPath`: "#!AMR\n"
// and one frame per 160 samples, a short last frame padded with silence.
// Writes over `amrPath`; false on a read or write error or when `stop` becomes
// true (the partial file is the caller's to remove).
bool encodeFile(const QString &pcmPath, const QString &amrPath, int mode,
                const std::atomic_bool *stop = nullptr);

// Whether `ffmpeg` lists the libopencore_amrnb encoder; asked once per program.
bool ffmpegHasEncoder(const QString &ffmpeg);

} // namespace amr
