/*
 * Reads a WAV file into memory as 16-bit samples, suppresses its noise and writes the result as a
 * new WAV file. noise_suppression() chains the three steps and owns the sample buffer between
 * them. nsProcess() works in place on interleaved samples, copying one channel's frame at a time
 * through a float scratch buffer. The writer fills a sibling file and renames it over the target
 * only after every check has passed. Each step reports failure by its return value, and the chain
 * stops at the first one.
 */
#include "NoiseSuppression.h"

#include "WebRtcNs.h"

#include <QtDebug>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint64_t kMaxRiffField = 0xFFFFFFFFu;

struct SndFileCloser
{
    void operator()(SNDFILE *file) const { sf_close(file); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

int16_t floatToInt16(float value)
{
    // NaN fails both comparisons below and has no defined integer result, so it becomes silence.
    if (std::isnan(value))
        return 0;
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    // Rounds to nearest, in the default mode with halves to even: 0.5 gives 0 and 1.5 gives 2.
    return static_cast<int16_t>(std::lrint(value));
}

bool acceptedContainer(int format)
{
    const int container = format & SF_FORMAT_TYPEMASK;
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX ||
           container == SF_FORMAT_RF64;
}

int16_t *readWav(const char *path, uint32_t *sampleRate, uint64_t *totalSampleCount,
                 uint32_t *channels)
{
    if (!path)
        return nullptr;
    SF_INFO info{};
    SndFilePtr file(sf_open(path, SFM_READ, &info));
    if (!file || !acceptedContainer(info.format) || info.channels <= 0 || info.samplerate <= 0 ||
        info.frames < 0)
        return nullptr;

    const uint64_t frames = static_cast<uint64_t>(info.frames);
    const uint64_t channelCount = static_cast<uint64_t>(info.channels);
    // Dividing instead of multiplying keeps the check itself from overflowing; after it, both the
    // sample count and its size in bytes fit.
    if (frames > SIZE_MAX / sizeof(int16_t) / channelCount)
        return nullptr;
    const uint64_t total = frames * channelCount;
    // A file without frames still gets one byte, so that null always means failure.
    auto *samples = static_cast<int16_t *>(std::malloc(total ? total * sizeof(int16_t) : 1));
    if (!samples)
        return nullptr;

    bool complete = true;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
        // Read as floats and clip ourselves: values beyond full scale must not wrap.
        constexpr sf_count_t kChunkFrames = 4096;
        std::unique_ptr<float[]> chunk(new (std::nothrow) float[kChunkFrames * channelCount]);
        if (!chunk) {
            std::free(samples);
            return nullptr;
        }
        uint64_t done = 0;
        while (done < frames) {
            const sf_count_t want =
                static_cast<sf_count_t>(std::min<uint64_t>(kChunkFrames, frames - done));
            const sf_count_t got = sf_readf_float(file.get(), chunk.get(), want);
            // A short read means the file holds less than its header promised; the whole read
            // fails rather than returning a partly filled buffer.
            if (got != want) {
                complete = false;
                break;
            }
            int16_t *out = samples + done * channelCount;
            // Scaling by 32768 maps 0.5 to 16384 and -1.0 to -32768; 1.0 would give 32768 and is
            // clipped to 32767.
            for (uint64_t i = 0; i < static_cast<uint64_t>(got) * channelCount; ++i)
                out[i] = floatToInt16(chunk[i] * 32768.0f);
            done += static_cast<uint64_t>(got);
        }
    } else {
        complete = sf_readf_short(file.get(), samples, info.frames) == info.frames;
    }
    if (!complete) {
        std::free(samples);
        return nullptr;
    }
    *sampleRate = static_cast<uint32_t>(info.samplerate);
    *channels = static_cast<uint32_t>(info.channels);
    *totalSampleCount = total;
    return samples;
}

bool rateSupported(uint32_t sampleRate)
{
    // The library also initialises at 32 and 48 kHz, but there it expects the
    // upper bands split off beforehand; whole frames would come out wrong.
    return sampleRate == 8000 || sampleRate == 16000;
}

// A new file beside `path`, so that `path` itself only ever holds a finished file.
int createSibling(const std::string &path, std::string *siblingPath)
{
    // Shared by all threads, so that two jobs of this process writing to the same path try
    // different names.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *siblingPath = path + "." + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1)) + ".part";
        // O_EXCL refuses a name that is already taken, and the loop tries the next number. Any
        // other error ends the search at once, as another name would not help.
        const int fd = ::open(siblingPath->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeLe32(int fd, off_t offset, uint64_t value)
{
    const uint32_t v = static_cast<uint32_t>(std::min(value, kMaxRiffField));
    // WAV size fields are little-endian, so the bytes are laid out by shifts, whatever the
    // machine's own order.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return ::pwrite(fd, bytes, sizeof bytes, offset) == static_cast<ssize_t>(sizeof bytes);
}

bool writeSamples(int fd, const int16_t *buffer, uint32_t sampleRate, uint64_t totalSampleCount,
                  uint32_t channels)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // SF_FALSE leaves the descriptor open after sf_close(), since the header may be patched and
    // the size checked afterwards. The caller closes it.
    SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file)
        return false;

    // A null buffer gives a file with a header and no samples.
    const uint64_t frames = buffer ? totalSampleCount / channels : 0;
    uint64_t done = 0;
    while (done < frames) {
        const sf_count_t want = static_cast<sf_count_t>(std::min<uint64_t>(65536, frames - done));
        const sf_count_t got = sf_writef_short(file, buffer + done * channels, want);
        if (got > 0)
            done += static_cast<uint64_t>(got);
        if (got != want)
            break;
    }
    // sf_close() stands first so that it runs even after a short write; it also completes the
    // header, which the steps below rely on.
    if (sf_close(file) != 0 || done != frames)
        return false;

    // The field at offset 4 counts everything after its first 8 bytes, 36 more than the data. With
    // 4294967260 data bytes it would need 4294967296 and is capped at 4294967295, while the field
    // at offset 40 still holds the exact size.
    const uint64_t dataBytes = frames * channels * sizeof(int16_t);
    // The writer's 32-bit size fields would wrap; the format's answer is to saturate.
    if (dataBytes > kMaxRiffField - 36 &&
        (!writeLe32(fd, 4, 36 + dataBytes) || !writeLe32(fd, 40, dataBytes)))
        return false;
    // Anything but the canonical layout (an extra chunk, a missing byte) is a failed write.
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) == kHeaderBytes + dataBytes;
}

} // namespace

int16_t *wavRead_int16(const char *path, uint32_t *sampleRate, uint64_t *totalSampleCount,
                       uint32_t *channels)
{
    uint32_t rate = 0;
    uint32_t channelCount = 0;
    uint64_t total = 0;
    int16_t *samples = readWav(path, &rate, &total, &channelCount);
    qDebug() << "wavRead_int16";
    qDebug() << (path ? path : "");
    qDebug() << rate;
    qDebug() << channelCount;
    // Callers may pass null for each value they do not need.
    if (sampleRate)
        *sampleRate = rate;
    if (channels)
        *channels = channelCount;
    if (totalSampleCount)
        *totalSampleCount = total;
    return samples;
}

int nsProcess(int16_t *buffer, uint32_t sampleRate, uint64_t totalSampleCount, uint32_t channels,
              int policy)
{
    if (!buffer || totalSampleCount == 0 || channels == 0)
        return -1;
    // Ten milliseconds are 80 samples at 8000 Hz and 160 at 16000 Hz. Rates below 100 Hz give 0
    // and are refused before the division by `block`.
    const uint32_t frameLength = sampleRate > 16099 ? 160 : sampleRate / 100;
    if (frameLength == 0)
        return -1;
    const uint64_t block = uint64_t(frameLength) * channels;
    // Rounds down: 1000 stereo samples at 16000 Hz make 3 blocks of 320, and the last 40 samples
    // stay unprocessed.
    const uint64_t blocks = totalSampleCount / block;

    std::unique_ptr<float[]> scratch(new (std::nothrow) float[frameLength]);
    std::unique_ptr<NsHandle *[]> suppressors(new (std::nothrow) NsHandle *[channels]());
    if (!scratch || !suppressors)
        return -1;
    // Counts the suppressors that exist, so that an early exit frees exactly those.
    uint32_t made = 0;
    auto freeSuppressors = [&]() {
        for (uint32_t c = 0; c < made; ++c)
            WebRtcNs_Free(suppressors[c]);
    };

    for (uint32_t c = 0; c < channels; ++c) {
        NsHandle *suppressor = WebRtcNs_Create();
        if (!suppressor) {
            freeSuppressors();
            return -1;
        }
        // Entered in the list before it is initialised, so that a failure in the next steps frees
        // this one too.
        suppressors[made++] = suppressor;
        if (!rateSupported(sampleRate) || WebRtcNs_Init(suppressor, sampleRate) != 0) {
            std::fputs("WebRtcNs_Init fail\n", stderr);
            freeSuppressors();
            return -1;
        }
        if (WebRtcNs_set_policy(suppressor, policy) != 0) {
            std::fputs("WebRtcNs_set_policy fail\n", stderr);
            freeSuppressors();
            return -1;
        }
    }

    // The same single band serves as input and output, so the cleaned frame replaces the original
    // in `scratch`.
    float *const bands[1] = {scratch.get()};
    for (uint64_t b = 0; b < blocks; ++b) {
        for (uint32_t c = 0; c < channels; ++c) {
            // Channel c's samples lie `channels` apart from here: in stereo, channel 1 of block 0
            // uses indexes 1, 3, 5 and so on.
            int16_t *first = buffer + b * block + c;
            for (uint32_t k = 0; k < frameLength; ++k)
                scratch[k] = first[uint64_t(k) * channels];
            // Has to come before Process, which overwrites the frame in `scratch`.
            WebRtcNs_Analyze(suppressors[c], scratch.get());
            WebRtcNs_Process(suppressors[c], bands, 1, bands);
            for (uint32_t k = 0; k < frameLength; ++k)
                first[uint64_t(k) * channels] = floatToInt16(scratch[k]);
        }
    }
    freeSuppressors();
    return 1;
}

bool wavWrite_int16(const char *path, const int16_t *buffer, uint32_t sampleRate,
                    uint64_t totalSampleCount, uint32_t channels)
{
    // The count checks come before the modulo, which would otherwise divide by zero. The INT_MAX
    // limits protect the casts to int in writeSamples().
    const bool describable = path && channels > 0 && channels <= INT_MAX && sampleRate > 0 &&
                             sampleRate <= INT_MAX && totalSampleCount % channels == 0;
    std::string partPath;
    const int fd = describable ? createSibling(path, &partPath) : -1;
    qDebug() << (path ? path : "");
    if (fd < 0)
        return false;

    bool ok = writeSamples(fd, buffer, sampleRate, totalSampleCount, channels);
    // The close comes first in the expression, so the descriptor is released even when writing
    // failed, and an error on closing counts as a failed write.
    ok = ::close(fd) == 0 && ok;
    // The part file lies in the target's own folder, so the rename stays within one directory and
    // replaces an older file in one step.
    ok = ok && std::rename(partPath.c_str(), path) == 0;
    if (!ok)
        ::unlink(partPath.c_str());
    return ok;
}

bool noise_suppression(const char *inputPath, const char *outputPath, int policy)
{
    uint32_t sampleRate = 0;
    uint64_t totalSampleCount = 0;
    uint32_t channels = 0;
    int16_t *samples = wavRead_int16(inputPath, &sampleRate, &totalSampleCount, &channels);
    if (!samples)
        return false;
    // A WAV without samples gives -1 here, so it counts as a failure and no output is written.
    const int result = nsProcess(samples, sampleRate, totalSampleCount, channels, policy);
    qDebug() << "noise_suppression" << result;
    bool written = false;
    if (result == 1)
        written = wavWrite_int16(outputPath, samples, sampleRate, totalSampleCount, channels);
    // The buffer comes from malloc(), so it needs free() and not delete.
    std::free(samples);
    return written;
}
