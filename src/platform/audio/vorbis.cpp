// Ogg Vorbis decoding through stb_vorbis, whose implementation is compiled here and nowhere else.

#include <cstdlib>

#include "platform/audio/internal/audio_device.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include "stb_vorbis.h"
#pragma GCC diagnostic pop

namespace bm::audio_internal {

// Decodes the whole stream at once. `out`, `sample_rate` and `channels` are written only on
// success.
bool DecodeVorbis(const std::vector<uint8_t>& bytes, int& sample_rate, int& channels, std::vector<int16_t>& out,
                  std::string& error) {
  // The decoder takes the length as an int, so larger inputs are refused before the cast.
  if (bytes.size() < 4 || bytes.size() > 0x7fffffff) {
    error = "not an Ogg Vorbis stream";
    return false;
  }
  int ch = 0, rate = 0;
  short* samples = nullptr;
  // Returns the number of samples per channel, negative on failure, and allocates `samples` with
  // malloc. Each path below must free it; freeing null is allowed.
  int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &ch, &rate, &samples);
  if (frames < 0 || !samples) {
    std::free(samples);
    error = "broken Ogg Vorbis stream";
    return false;
  }
  if (ch < 1 || ch > 2) {
    std::free(samples);
    error = std::to_string(ch) + " channels (only mono and stereo are played)";
    return false;
  }
  // Counts both channels: 1000 stereo frames are 2000 values.
  out.assign(samples, samples + static_cast<size_t>(frames) * ch);
  std::free(samples);
  sample_rate = rate;
  channels = ch;
  return true;
}

}  // namespace bm::audio_internal
