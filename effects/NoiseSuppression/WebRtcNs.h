#pragma once

// The system's webrtc-audio-processing library exports the noise suppressor's C
// functions but installs no header for them; these match its float interface
// (frames of 80 or 160 samples, values in the 16-bit range).

#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct NsHandleT NsHandle;

NsHandle *WebRtcNs_Create();
void WebRtcNs_Free(NsHandle *handle);
int WebRtcNs_Init(NsHandle *handle, uint32_t sampleRate);
int WebRtcNs_set_policy(NsHandle *handle, int mode);
void WebRtcNs_Analyze(NsHandle *handle, const float *frame);
void WebRtcNs_Process(NsHandle *handle, const float *const *bands, size_t bandCount,
                      float *const *outBands);
}
