#pragma once
// Sound: clips decoded from WAV and Ogg Vorbis files, the output device, sources on objects (music,
// one-shot sounds mixed over it, 3D sounds that fade with distance) and the listener on the camera.
//
//   auto* source = object->AddComponent<AudioSource>();
//   source->clip = LoadAudioClip("music");   // assets/sounds/music.wav or .ogg
//   source->loop = true;
//   source->Play();
//   source->PlayOneShot(LoadAudioClip("click"));
//
// The device opens when the first sound needs it. With no sound device the game plays into a silent
// output that keeps time (clips still end), logs one line and runs on. Tests open a loopback output and
// render the mix themselves (Audio::OpenLoopback, Audio::Render).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/registry.h"

namespace bm {

/// Decoded sound: 16-bit PCM, one or two interleaved channels. Shared by reference; the device's copy
/// is made when the clip is first played.
class AudioClip {
 public:
  AudioClip(std::string name, int sample_rate, int channels, std::vector<int16_t> samples);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int sample_rate() const { return sample_rate_; }
  int channels() const { return channels_; }
  /// Interleaved samples (frames × channels).
  const std::vector<int16_t>& samples() const { return samples_; }
  int frames() const { return channels_ ? static_cast<int>(samples_.size()) / channels_ : 0; }
  /// Length in seconds.
  float length() const { return sample_rate_ ? static_cast<float>(frames()) / static_cast<float>(sample_rate_) : 0; }

  /// Decodes a WAV (PCM 8/16/24/32-bit or 32-bit float) or Ogg Vorbis file held in memory; the format
  /// is told by the data itself. Null with `error` set when the data is not a clip we can play.
  static std::shared_ptr<AudioClip> Decode(std::string name, const std::vector<uint8_t>& bytes, std::string& error);
  static std::shared_ptr<AudioClip> LoadFile(const std::string& path, std::string& error);

  /// The device buffer (audio module only).
  uint32_t DeviceBuffer();

 private:
  std::string name_;
  int sample_rate_;
  int channels_;
  std::vector<int16_t> samples_;
  uint32_t buffer_ = 0;
  uint64_t buffer_generation_ = 0;
};

using AudioClipRef = std::shared_ptr<AudioClip>;

/// The clip assets/sounds/<name>.wav (or .ogg), loaded once and kept; a name may include a subfolder.
/// Null (with one log line) when there is no such clip or it cannot be read, so a missing sound is
/// skipped rather than fatal.
AudioClipRef LoadAudioClip(std::string_view name);
/// Forgets the loaded clips (tests, scene reloads that change assets).
void ClearAudioClipCache();

enum class AudioOutput {
  Closed,    ///< nothing opened yet
  Device,    ///< the system's sound device
  Silent,    ///< no device: mixed into nothing, in step with the frames
  Loopback,  ///< mixed on request into the caller's buffer (tests)
};

/// The output device. Game thread only.
class Audio {
 public:
  /// Opens the system's default output; without one, the silent output (and logs why). Does nothing
  /// if an output is open. Returns false only if not even the silent output can be made.
  static bool Open();
  /// Opens the silent output (headless runs) unless an output is open.
  static bool OpenSilent();
  /// Closes whatever is open and opens a loopback output of stereo float samples.
  static bool OpenLoopback(int sample_rate = 44100);
  /// Stops every sound and closes the output; sources and clips make their device parts again on the
  /// next open.
  static void Close();

  static AudioOutput output();
  static int sample_rate();
  /// Loopback: mixes the next `frames` stereo frames (left, right interleaved) into `out`.
  static void Render(float* out, int frames);
  static std::vector<float> Render(int frames);

  /// The listener's gain (all sound), 0..1.
  static float volume();
  static void set_volume(float volume);

  /// Once per frame (the audio components call it from LateUpdate; repeated calls in one frame do
  /// nothing): on the silent output, mixes the frame's worth of sound so that clips keep time.
  static void Tick();
  /// Raised whenever an output is opened; device objects made under another generation are stale.
  static uint64_t generation();
};

/// Plays clips from its object. Its own clip is the music or a looping effect (Play, Stop); any number
/// of one-shots (PlayOneShot) mix over it and over each other. With `spatial_blend` at 0.5 or more the
/// sound is placed at the object and fades with its distance from the listener (mono clips only; a
/// stereo clip is never placed).
class AudioSource : public Component {
 public:
  AudioClipRef clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool mute = false;
  /// Play the clip when the source comes alive or is enabled again.
  bool play_on_awake = true;
  /// 0 = flat (interface, music), 1 = placed in the world.
  float spatial_blend = 0;
  /// Full volume up to this distance; beyond it the volume falls as min_distance / distance ...
  float min_distance = 1;
  /// ... and stops falling here.
  float max_distance = 500;

  ~AudioSource() override;

  void Play();
  /// Stops the clip and every one-shot still sounding from this source.
  void Stop();
  void Pause();
  void UnPause();
  /// Plays `one_shot` once at volume × `volume_scale` without touching the source's own clip.
  void PlayOneShot(const AudioClipRef& one_shot, float volume_scale = 1);
  /// The source's own clip is playing (one-shots not counted).
  bool is_playing() const;
  /// One-shots still sounding.
  int one_shots_playing() const;
  /// Position in the own clip, seconds.
  float time() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate(float dt) override;

 private:
  struct OneShot {
    uint32_t voice = 0;
    AudioClipRef clip;  // kept alive while it sounds
    float volume_scale = 1;
  };
  bool Current() const;
  uint32_t MakeVoice();
  void Configure(uint32_t voice, const AudioClip& playing, float volume_scale);
  void ReleaseVoices();

  uint32_t voice_ = 0;  // the own clip's source on the device (0: none yet)
  uint64_t generation_ = 0;
  AudioClipRef voice_clip_;  // the clip bound to voice_
  std::vector<OneShot> one_shots_;
};

/// Hears for the player: put it on the camera. Where several are active, the last one updated wins.
class AudioListener : public Component {
 public:
  void LateUpdate(float dt) override;
  void OnEnable() override;
};

namespace audio_internal {
const Codec& ClipCodec();
}
/// Template fields of clip type name the clip: "clip": "click" loads assets/sounds/click.wav.
template <>
inline const Codec& CodecFor<AudioClipRef>() {
  return audio_internal::ClipCodec();
}

}  // namespace bm
