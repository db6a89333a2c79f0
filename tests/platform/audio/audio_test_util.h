#pragma once
// Clips made in the test and the measurements the audio tests take of a mix.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace bm::audio_test {

/// A sine clip of whole cycles, so that it loops without a click.
inline AudioClipRef Tone(float hz, float seconds, int rate = 44100, float amplitude = 0.3f, int channels = 1) {
  int frames = static_cast<int>(seconds * static_cast<float>(rate));
  std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    float v = amplitude * std::sin(2.0f * kPi * hz * static_cast<float>(i) / static_cast<float>(rate));
    for (int c = 0; c < channels; ++c) s[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(v * 32767);
  }
  return std::make_shared<AudioClip>("tone" + std::to_string(static_cast<int>(hz)), rate, channels, std::move(s));
}

/// Amplitude of the `hz` component of one channel of interleaved stereo `mix`, frames [from, to).
inline float ToneLevel(const std::vector<float>& mix, int channel, int from, int to, float hz, int rate) {
  // Goertzel filter: one DFT bin without the whole transform.
  double w = 2.0 * M_PI * hz / rate, coeff = 2.0 * std::cos(w), s1 = 0, s2 = 0;
  for (int i = from; i < to; ++i) {
    double s0 = mix[2 * static_cast<size_t>(i) + channel] + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return static_cast<float>(2.0 * std::sqrt(std::max(power, 0.0)) / (to - from));
}

/// Root mean square of one channel, frames [from, to).
inline float Rms(const std::vector<float>& mix, int channel, int from, int to) {
  double sum = 0;
  for (int i = from; i < to; ++i)
    sum += mix[2 * static_cast<size_t>(i) + channel] * mix[2 * static_cast<size_t>(i) + channel];
  return static_cast<float>(std::sqrt(sum / std::max(to - from, 1)));
}

}  // namespace bm::audio_test
