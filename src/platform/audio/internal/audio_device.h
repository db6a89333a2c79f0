#pragma once
// What the audio module's parts share about the open output.

#include <string>
#include <vector>

#include "platform/scene/math.h"

namespace bm::audio_internal {

/// True when an output is open and its context is current: device calls may be made.
bool DeviceReady();
/// OpenAL is right-handed; the game's world is left-handed (Z forward). Positions and directions
/// cross over with Z mirrored.
inline Vec3 ToDevice(Vec3 v) { return {v.x, v.y, -v.z}; }
/// The listener's world pose, applied at the next Tick.
void SetListenerPose(Vec3 position, Quat rotation);
/// Logs a device error once per distinct message.
void LogOnce(const std::string& line);

/// Ogg Vorbis to interleaved 16-bit samples (vorbis.cpp).
bool DecodeVorbis(const std::vector<uint8_t>& bytes, int& sample_rate, int& channels, std::vector<int16_t>& out,
                  std::string& error);
/// WAV (RIFF) to interleaved 16-bit samples (wav.cpp).
bool DecodeWav(const std::vector<uint8_t>& bytes, int& sample_rate, int& channels, std::vector<int16_t>& out,
               std::string& error);

}  // namespace bm::audio_internal
