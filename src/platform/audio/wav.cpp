// RIFF WAVE files: PCM of 8, 16, 24 or 32 bits and 32-bit float, one or two channels, also in the
// extensible header; everything becomes 16-bit samples.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/audio/internal/audio_device.h"

namespace bm::audio_internal {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// The top byte is widened to unsigned before the shift, because shifting it as an int could run
// into the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Values outside -1 to 1 are clipped: 1.5 gives 32767 and -1 gives -32767.
int16_t FromFloat(float f) {
  if (!(f == f)) return 0;  // NaN
  return static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
}

// Reads one little-endian sample at `p`; the caller guarantees that bits / 8 bytes are there.
// Wider integers keep only their top 16 bits, without rounding.
int16_t Sample(const uint8_t* p, uint16_t format, int bits) {
  if (format == kFormatFloat) {
    float f;
    std::memcpy(&f, p, 4);
    return FromFloat(f);
  }
  switch (bits) {
    // 8-bit WAV samples are unsigned with 128 as silence: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    case 8: return static_cast<int16_t>((p[0] - 128) << 8);
    case 16: return static_cast<int16_t>(U16(p));
    case 24: return static_cast<int16_t>(p[1] | (p[2] << 8));
    default: return static_cast<int16_t>(p[2] | (p[3] << 8));  // 32-bit integer
  }
}

}  // namespace

// Walks the chunks first and converts afterwards, so format and data may come in either order and
// unknown chunks are skipped. The outputs are written only once every check has passed.
bool DecodeWav(const std::vector<uint8_t>& bytes, int& sample_rate, int& channels, std::vector<int16_t>& out,
               std::string& error) {
  const uint8_t* b = bytes.data();
  const size_t n = bytes.size();
  if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  uint16_t format = 0, channel_count = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t data_size = 0;
  // Starts after the 12-byte RIFF header and goes on while a full 8-byte chunk header is left.
  for (size_t at = 12; at + 8 <= n;) {
    uint32_t size = U32(b + at + 4);
    const uint8_t* body = b + at + 8;
    size_t available = n - (at + 8);
    if (std::memcmp(b + at, "fmt ", 4) == 0) {
      if (size < 16 || size > available) {
        error = "broken format chunk";
        return false;
      }
      format = U16(body);
      channel_count = U16(body + 2);
      rate = U32(body + 4);
      bits = U16(body + 14);
      if (format == kFormatExtensible) {
        // The sub-format tag sits in bytes 24 and 25 of the body, so at least 26 are needed.
        if (size < 26) {
          error = "broken extensible format chunk";
          return false;
        }
        format = U16(body + 24);  // the sub-format GUID starts with the plain format tag
      }
    } else if (std::memcmp(b + at, "data", 4) == 0) {
      data = body;
      data_size = std::min<size_t>(size, available);  // a cut-off file keeps what it has
    }
    // Must come before the step: a chunk that claims more than is left ends the walk. A cut-off
    // data chunk has already been taken by then.
    if (size > available) break;
    at += 8 + size + (size & 1);  // chunks are padded to even sizes
  }
  // 0 doubles as "no format read yet".
  if (!format) {
    error = "no format chunk";
    return false;
  }
  if (!data) {
    error = "no data chunk";
    return false;
  }
  bool pcm_ok = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool float_ok = format == kFormatFloat && bits == 32;
  if (!pcm_ok && !float_ok) {
    error = "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits";
    return false;
  }
  if (channel_count < 1 || channel_count > 2) {
    error = std::to_string(channel_count) + " channels (only mono and stereo are played)";
    return false;
  }
  // After these checks `frame` below is at least 1, so the division cannot be by zero, and the
  // rate fits an int.
  if (rate < 1000 || rate > 384000) {
    error = "implausible sample rate " + std::to_string(rate);
    return false;
  }
  const size_t step = bits / 8;
  const size_t frame = step * channel_count;
  // A partial frame at the end is dropped: 1003 bytes of 16-bit stereo give 250 frames, or 500
  // samples. An empty data chunk succeeds with no samples.
  const size_t frames = data_size / frame;
  out.resize(frames * channel_count);
  for (size_t i = 0; i < out.size(); ++i) out[i] = Sample(data + i * step, format, bits);
  sample_rate = static_cast<int>(rate);
  channels = channel_count;
  return true;
}

}  // namespace bm::audio_internal
