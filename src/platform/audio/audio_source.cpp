/*
 * Plays clips for scene objects: each source has one main voice for its clip and a list of extra
 * voices for one-shots. Voices are made on demand, which also opens an output if none is open.
 * Every use of a stored voice first checks that its generation is still the current one.
 * LateUpdate pushes the fields and the object's position to the device and removes finished
 * one-shots, while the listener component supplies the pose they are heard from.
 */
#include <AL/al.h>

#include <algorithm>

#include "platform/app/launcher.h"
#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_device.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"

namespace bm {

namespace {

constexpr size_t kMostOneShotsPerSource = 32;  // beyond this the oldest one-shot is cut

// Voice 0 reads as stopped, so callers need no device call for a missing voice.
ALint State(uint32_t voice) {
  ALint state = AL_STOPPED;
  if (voice) alGetSourcei(voice, AL_SOURCE_STATE, &state);
  return state;
}

// Detaching the buffer lets the clip delete it afterwards; OpenAL refuses to delete a buffer that
// a source still uses.
void DeleteVoice(uint32_t voice) {
  alSourceStop(voice);
  alSourcei(voice, AL_BUFFER, 0);
  alDeleteSources(1, &voice);
}

}  // namespace

AudioSource::~AudioSource() { ReleaseVoices(); }

// False until the first voice is made on the open output, and again once that output closes.
// Stored voice ids must not be used while it is false.
bool AudioSource::Current() const { return generation_ == Audio::generation() && audio_internal::DeviceReady(); }

// Returns a new device source, or 0 if no output opens or the device has no more sources. The
// caller owns the voice and must store or delete it.
uint32_t AudioSource::MakeVoice() {
  if (!Audio::Open()) return 0;
  if (!Current()) {
    // Made on an output that has since closed: those device objects are gone.
    voice_ = 0;
    voice_clip_ = nullptr;
    one_shots_.clear();
    generation_ = Audio::generation();
  }
  alGetError();
  ALuint voice = 0;
  alGenSources(1, &voice);
  if (alGetError() != AL_NO_ERROR || !voice) {
    audio_internal::LogOnce("audio: out of device sources; a sound is skipped");
    return 0;
  }
  return voice;
}

void AudioSource::Configure(uint32_t voice, const AudioClip& playing, float volume_scale) {
  // `spatial_blend` acts as a switch at 0.5, not as a mix. Stereo clips are never placed, as
  // OpenAL does not position multi-channel buffers.
  bool placed = spatial_blend >= 0.5f && playing.channels() == 1;
  // Keeps the reference distance above zero. With a minimum of 2, a placed sound 8 away plays at 2
  // / 8 = 0.25 of its gain, if the maximum distance allows 8.
  float reference = std::max(min_distance, 1e-4f);
  alSourcef(voice, AL_GAIN, mute ? 0.0f : std::max(volume, 0.0f) * volume_scale);
  alSourcef(voice, AL_PITCH, std::clamp(pitch, 0.01f, 100.0f));
  alSourcef(voice, AL_REFERENCE_DISTANCE, reference);
  alSourcef(voice, AL_MAX_DISTANCE, std::max(max_distance, reference));
  alSourcef(voice, AL_ROLLOFF_FACTOR, placed ? 1.0f : 0.0f);
  // An unplaced sound sits at the listener's own position with no rolloff, so it is equally loud
  // wherever the listener goes.
  alSourcei(voice, AL_SOURCE_RELATIVE, placed ? AL_FALSE : AL_TRUE);
  Vec3 p = placed && object() ? audio_internal::ToDevice(object()->position()) : Vec3{};
  alSource3f(voice, AL_POSITION, p.x, p.y, p.z);
}

void AudioSource::Play() {
  if (!clip) return;
  if (!voice_ || !Current()) voice_ = MakeVoice();
  if (!voice_) return;
  uint32_t buffer = clip->DeviceBuffer();
  if (!buffer) return;
  // A source's buffer cannot be changed while it plays or is paused. Stopping also makes a
  // repeated Play start from the beginning.
  alSourceStop(voice_);
  alSourcei(voice_, AL_BUFFER, static_cast<ALint>(buffer));
  // Holds the clip for as long as its buffer is attached, even if `clip` is set to something else.
  // The device has already let go of the previous buffer here.
  voice_clip_ = clip;
  Configure(voice_, *clip, 1);
  alSourcei(voice_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(voice_);
}

// The main voice is kept for the next Play, while one-shots are deleted. Pause and UnPause leave
// one-shots alone.
void AudioSource::Stop() {
  if (!Current()) return;
  if (voice_) alSourceStop(voice_);
  for (const OneShot& s : one_shots_) DeleteVoice(s.voice);
  one_shots_.clear();
}

void AudioSource::Pause() {
  if (Current() && voice_ && State(voice_) == AL_PLAYING) alSourcePause(voice_);
}

void AudioSource::UnPause() {
  // Only a paused voice is resumed; playing a stopped one would start it again from the beginning.
  if (Current() && voice_ && State(voice_) == AL_PAUSED) alSourcePlay(voice_);
}

void AudioSource::PlayOneShot(const AudioClipRef& one_shot, float volume_scale) {
  if (!one_shot) return;
  uint32_t voice = MakeVoice();
  if (!voice) return;
  uint32_t buffer = one_shot->DeviceBuffer();
  if (!buffer) {
    DeleteVoice(voice);
    return;
  }
  // New one-shots go to the back, so the front is the oldest. The 33rd sound cuts the first if all
  // 32 are still listed.
  if (one_shots_.size() >= kMostOneShotsPerSource) {
    DeleteVoice(one_shots_.front().voice);
    one_shots_.erase(one_shots_.begin());
  }
  alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcei(voice, AL_LOOPING, AL_FALSE);
  Configure(voice, *one_shot, volume_scale);
  alSourcePlay(voice);
  one_shots_.push_back({voice, one_shot, volume_scale});
}

bool AudioSource::is_playing() const { return Current() && voice_ && State(voice_) == AL_PLAYING; }

int AudioSource::one_shots_playing() const {
  if (!Current()) return 0;
  return static_cast<int>(std::count_if(one_shots_.begin(), one_shots_.end(),
                                        [](const OneShot& s) { return State(s.voice) == AL_PLAYING; }));
}

float AudioSource::time() const {
  if (!Current() || !voice_) return 0;
  ALfloat seconds = 0;
  alGetSourcef(voice_, AL_SEC_OFFSET, &seconds);
  return seconds;
}

// Voices go before the clip references, since dropping the last reference deletes a buffer that
// must be detached by then. Calling it twice does no harm: the second call finds nothing to
// delete.
void AudioSource::ReleaseVoices() {
  if (Current()) {
    if (voice_) DeleteVoice(voice_);
    for (const OneShot& s : one_shots_) DeleteVoice(s.voice);
  }
  voice_ = 0;
  voice_clip_ = nullptr;
  one_shots_.clear();
}

void AudioSource::OnEnable() {
  if (play_on_awake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { ReleaseVoices(); }

void AudioSource::LateUpdate(float) {
  // Comes before the checks below, so one-shots that end in this frame's silent mixing are removed
  // in the same pass.
  Audio::Tick();
  if (!Current()) return;
  if (voice_ && voice_clip_) {
    Configure(voice_, *voice_clip_, 1);
    alSourcei(voice_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
  std::erase_if(one_shots_, [](const OneShot& s) {
    if (State(s.voice) != AL_STOPPED) return false;
    DeleteVoice(s.voice);
    return true;
  });
  for (const OneShot& s : one_shots_) Configure(s.voice, *s.clip, s.volume_scale);
}

void AudioListener::OnEnable() {
  if (object()) audio_internal::SetListenerPose(object()->position(), object()->rotation());
}

void AudioListener::LateUpdate(float) {
  // The pose is set before Tick, so if this call is the one that mixes, it mixes from the new
  // position.
  audio_internal::SetListenerPose(object()->position(), object()->rotation());
  Audio::Tick();
}

}  // namespace bm

BM_REGISTER(audio) {
  using bm::AudioSource;
  bm::RegisterComponent<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("play_on_awake", &AudioSource::play_on_awake)
      .Field("spatial_blend", &AudioSource::spatial_blend)
      .Field("min_distance", &AudioSource::min_distance)
      .Field("max_distance", &AudioSource::max_distance)
      .Operation("Play", &AudioSource::Play)
      .Operation("Stop", &AudioSource::Stop)
      .Operation("Pause", &AudioSource::Pause)
      .Operation("UnPause", &AudioSource::UnPause);
  bm::RegisterComponent<bm::AudioListener>("AudioListener");
  // Headless runs (tests, tools, screenshots) never make a sound.
  bm::LaunchHooks().push_back([](const bm::LaunchOptions& options) {
    if (options.headless) bm::Audio::OpenSilent();
  });
}
