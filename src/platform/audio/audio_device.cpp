/*
 * Owns the one OpenAL device and context that all clips and sources play through. An output is the
 * real sound device, a silent loopback device mixed by the frame clock, or a loopback device mixed
 * when the caller asks for samples. Each successful open ends in StartContext, which applies the
 * stored volume and listener pose; both can therefore be set while nothing is open. Opening and
 * closing each raise the generation, which is how clips and sources notice that their device ids
 * are stale.
 */
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/app/clock.h"
#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_device.h"
#include "platform/io/log.h"

namespace bm {

namespace {

constexpr int kSilentRate = 22050;
// After a long stall, at most this much sound is mixed in one go: 0.25 s at 22050 Hz is 5513
// stereo frames.
constexpr float kLongestSilentFrame = 0.25f;  // seconds mixed at most per frame on the silent output

struct DeviceState {
  AudioOutput output = AudioOutput::Closed;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  int sample_rate = 0;
  uint64_t generation = 0;
  float volume = 1;
  Vec3 listener_position;
  Quat listener_rotation;
  // The largest value stands for "not ticked yet", so the first Tick after an open runs whatever
  // the frame number is.
  uint64_t last_tick_frame = ~uint64_t{0};
  LPALCLOOPBACKOPENDEVICESOFT loopback_open = nullptr;
  LPALCISRENDERFORMATSUPPORTEDSOFT format_supported = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  std::vector<float> scratch;
  std::set<std::string> logged;
  bool exit_hook = false;
};

// Never destroyed: clips and sources may outlive any static that would own it.
DeviceState& D() {
  static DeviceState* state = new DeviceState;
  return *state;
}

// OpenAL takes the orientation as six floats, the forward vector first and then the up vector.
// Needs a current context.
void ApplyListener() {
  DeviceState& d = D();
  Vec3 at = audio_internal::ToDevice(d.listener_rotation * Vec3::Forward());
  Vec3 up = audio_internal::ToDevice(d.listener_rotation * Vec3::Up());
  Vec3 p = audio_internal::ToDevice(d.listener_position);
  const ALfloat orientation[] = {at.x, at.y, at.z, up.x, up.y, up.z};
  alListener3f(AL_POSITION, p.x, p.y, p.z);
  alListenerfv(AL_ORIENTATION, orientation);
}

bool LoadLoopbackFunctions() {
  DeviceState& d = D();
  if (d.render) return true;
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
  d.loopback_open =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  d.format_supported =
      reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  d.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  return d.loopback_open && d.format_supported && d.render;
}

// Makes the context on `device` current and sets the rules every output shares.
bool StartContext(ALCdevice* device, const ALCint* attributes, AudioOutput output, int sample_rate) {
  DeviceState& d = D();
  ALCcontext* context = alcCreateContext(device, attributes);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return false;
  }
  d.device = device;
  d.context = context;
  d.output = output;
  d.sample_rate = sample_rate;
  // With the matching step in Close, the first open gives 1, its close 2 and the next open 3, so
  // an id made under 1 never matches again.
  ++d.generation;
  // Beyond the reference distance the gain falls as reference / distance, and the distance is held
  // between the reference and maximum distances.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alDopplerFactor(0);
  alListenerf(AL_GAIN, d.volume);
  ApplyListener();
  d.last_tick_frame = ~uint64_t{0};
  // Registered once per process, however often outputs are opened. Close returns at once if
  // nothing is open by then.
  if (!d.exit_hook) {
    d.exit_hook = true;
    std::atexit([] { Audio::Close(); });
  }
  return true;
}

bool OpenLoopbackDevice(int sample_rate, AudioOutput output) {
  DeviceState& d = D();
  if (!LoadLoopbackFunctions()) {
    audio_internal::LogOnce("audio: this OpenAL has no loopback output");
    return false;
  }
  ALCdevice* device = d.loopback_open(nullptr);
  if (!device) return false;
  if (!d.format_supported(device, sample_rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    alcCloseDevice(device);
    audio_internal::LogOnce("audio: loopback output cannot mix stereo float samples");
    return false;
  }
  // A loopback context must be told its format, as there is no hardware to take it from. The list
  // holds name and value pairs and ends with 0. HRTF is turned off, which keeps the mix plain
  // stereo.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               sample_rate,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               0};
  return StartContext(device, attributes, output, sample_rate);
}

}  // namespace

namespace audio_internal {

bool DeviceReady() { return D().context != nullptr; }

// The pose is stored even with no output open; StartContext applies it later.
void SetListenerPose(Vec3 position, Quat rotation) {
  D().listener_position = position;
  D().listener_rotation = rotation;
  if (DeviceReady()) ApplyListener();
}

// Remembers the whole text, so messages that differ only in a clip's name are each logged once.
// The memory lasts for the process, across closes and opens.
void LogOnce(const std::string& line) {
  if (D().logged.insert(line).second) Log(line);
}

}  // namespace audio_internal

// Does nothing when any output is open, also a silent or loopback one, so a run that opened silent
// stays silent. If the real device or its context fails, the silent output is tried; false means
// that this failed too.
bool Audio::Open() {
  DeviceState& d = D();
  if (d.output != AudioOutput::Closed) return true;
  if (ALCdevice* device = alcOpenDevice(nullptr)) {
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    if (StartContext(device, nullptr, AudioOutput::Device, rate)) {
      const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
      Log(std::string("audio: playing on ") + (name ? name : "the default device"));
      return true;
    }
  }
  Log("audio: no sound device could be opened; the game plays without sound");
  return OpenSilent();
}

bool Audio::OpenSilent() {
  if (D().output != AudioOutput::Closed) return true;
  return OpenLoopbackDevice(kSilentRate, AudioOutput::Silent);
}

// Unlike the other two, this closes whatever is open first, so the sample rate asked for takes
// effect and ids from the earlier output go stale.
bool Audio::OpenLoopback(int sample_rate) {
  Close();
  return OpenLoopbackDevice(sample_rate, AudioOutput::Loopback);
}

void Audio::Close() {
  DeviceState& d = D();
  if (d.output == AudioOutput::Closed) return;
  // The order matters: a context must not be current when it is destroyed, and a device can be
  // closed only once its contexts are gone.
  alcMakeContextCurrent(nullptr);
  if (d.context) alcDestroyContext(d.context);
  if (d.device) alcCloseDevice(d.device);
  d.context = nullptr;
  d.device = nullptr;
  d.output = AudioOutput::Closed;
  d.sample_rate = 0;
  ++d.generation;  // everything made on the closed output is stale
}

AudioOutput Audio::output() { return D().output; }
int Audio::sample_rate() { return D().sample_rate; }
uint64_t Audio::generation() { return D().generation; }

// `out` must hold 2 * frames floats, left and right interleaved. With the real device or no output
// it is filled with zeros. On a loopback output the call itself moves playback forward by
// `frames`.
void Audio::Render(float* out, int frames) {
  DeviceState& d = D();
  if (frames <= 0) return;
  if (d.output != AudioOutput::Loopback && d.output != AudioOutput::Silent) {
    std::fill(out, out + 2 * frames, 0.0f);
    return;
  }
  d.render(d.device, out, frames);
}

std::vector<float> Audio::Render(int frames) {
  // A negative count gives an empty vector, and the call below then returns without touching the
  // pointer.
  std::vector<float> out(2 * static_cast<size_t>(std::max(frames, 0)));
  Render(out.data(), frames);
  return out;
}

float Audio::volume() { return D().volume; }

void Audio::set_volume(float volume) {
  D().volume = std::clamp(volume, 0.0f, 1.0f);
  if (audio_internal::DeviceReady()) alListenerf(AL_GAIN, D().volume);
}

// May be called by many components in a frame; only the first call does anything, otherwise silent
// sounds would run too fast. The mixed samples are thrown away: mixing is what moves silent
// sources along, so they finish in step with the clock. A caller-driven loopback output is left to
// Render.
void Audio::Tick() {
  DeviceState& d = D();
  const Clock& clock = Time();
  if (!d.context || d.last_tick_frame == clock.frame_count) return;
  d.last_tick_frame = clock.frame_count;
  if (d.output == AudioOutput::Silent) {
    float seconds = std::clamp(clock.unscaled_delta_time, 0.0f, kLongestSilentFrame);
    // Rounds to the nearest frame: 0.02 s at 22050 Hz gives 441.
    int frames = static_cast<int>(seconds * static_cast<float>(d.sample_rate) + 0.5f);
    d.scratch.resize(2 * static_cast<size_t>(frames));
    if (frames > 0) d.render(d.device, d.scratch.data(), frames);
  }
}

}  // namespace bm
