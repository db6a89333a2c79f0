/*
 * Turns sound files into clips of 16-bit samples and hands those samples to OpenAL on first use. A
 * name goes through the cache, then a search under the sounds folder, then a decoder chosen by the
 * leading bytes. The result keeps its samples in memory, so its device buffer can be made again
 * after the output is closed and reopened. Comparing generations tells whether a stored buffer id
 * still belongs to the open output.
 */
#include <AL/al.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_device.h"
#include "platform/io/files.h"
#include "platform/io/log.h"

namespace bm {

AudioClip::AudioClip(std::string name, int sample_rate, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)), sample_rate_(sample_rate), channels_(channels), samples_(std::move(samples)) {}

// A buffer id from an earlier generation is dropped without a device call, because the same number
// may name another clip's buffer on the output open now.
AudioClip::~AudioClip() {
  if (buffer_ && buffer_generation_ == Audio::generation() && audio_internal::DeviceReady())
    alDeleteBuffers(1, &buffer_);
}

// Uploads on the first call per output and returns the stored id after that. 0 means no output is
// open, the clip has no samples, or the upload failed. A failure is not remembered, so the next
// call tries again.
uint32_t AudioClip::DeviceBuffer() {
  if (!audio_internal::DeviceReady() || samples_.empty()) return 0;
  if (buffer_ && buffer_generation_ == Audio::generation()) return buffer_;
  // Clears any older error, so the check below sees only what the two calls after it raise.
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples_.data(),
               static_cast<ALsizei>(samples_.size() * sizeof(int16_t)), sample_rate_);
  if (alGetError() != AL_NO_ERROR) {
    if (buffer) alDeleteBuffers(1, &buffer);
    audio_internal::LogOnce("audio: the clip " + name_ + " cannot be handed to the device");
    return 0;
  }
  buffer_ = buffer;
  buffer_generation_ = Audio::generation();
  return buffer_;
}

// Goes by content and not by file extension, so Ogg data in a file named .wav still decodes.
// Returns null with `error` set on failure.
std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, const std::vector<uint8_t>& bytes, std::string& error) {
  int rate = 0, channels = 0;
  std::vector<int16_t> samples;
  bool ok = false;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    ok = audio_internal::DecodeVorbis(bytes, rate, channels, samples, error);
  } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
    ok = audio_internal::DecodeWav(bytes, rate, channels, samples, error);
  } else {
    error = "neither a WAV nor an Ogg Vorbis file";
  }
  if (!ok) return nullptr;
  return std::make_shared<AudioClip>(std::move(name), rate, channels, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& path, std::string& error) {
  std::optional<std::string> text = io::ReadFile(path);
  if (!text) {
    error = path + ": cannot be read";
    return nullptr;
  }
  std::vector<uint8_t> bytes(text->begin(), text->end());
  auto clip = Decode(std::filesystem::path(path).stem().string(), bytes, error);
  if (!clip) error = path + ": " + error;
  return clip;
}

namespace {

std::map<std::string, AudioClipRef, std::less<>>& ClipCache() {
  static std::map<std::string, AudioClipRef, std::less<>> cache;
  return cache;
}

// Tries .wav before .ogg: "ui/click" looks for ui/click.wav, then ui/click.ogg. A file that exists
// but fails to decode is logged and the next extension gets its turn.
AudioClipRef FindAndLoad(std::string_view name) {
  std::filesystem::path relative(name);
  bool inside = !name.empty() && relative.is_relative();
  for (const auto& part : relative) inside = inside && part != "..";
  if (!inside) {
    Log("audio: clip name \"" + std::string(name) + "\" is not a path inside assets/sounds");
    return nullptr;
  }
  std::filesystem::path base = io::AssetsFolder() / "sounds" / relative;
  for (const char* extension : {".wav", ".ogg"}) {
    std::filesystem::path path = base;
    // Appends instead of replacing an extension, so "door.v2" becomes "door.v2.wav" and not
    // "door.wav".
    path += extension;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    std::string error;
    AudioClipRef clip = AudioClip::LoadFile(path.string(), error);
    if (!clip) Log("audio: " + error);
    else return clip;
  }
  Log("audio: no clip " + std::string(name) + " in " + (io::AssetsFolder() / "sounds").string());
  return nullptr;
}

}  // namespace

AudioClipRef LoadAudioClip(std::string_view name) {
  auto& cache = ClipCache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  AudioClipRef clip = FindAndLoad(name);
  cache.emplace(std::string(name), clip);  // a missing clip is looked for once
  return clip;
}

// Also forgets the names that were not found, so files added since then can be picked up.
void ClearAudioClipCache() { ClipCache().clear(); }

namespace audio_internal {

// Reads a clip field from JSON: null clears the reference, a string goes through the clip cache,
// and anything else is an error that leaves the field as it was.
const Codec& ClipCodec() {
  static const Codec codec{
      "clip",
      [](const nlohmann::json& j, void* dst, RefContext&, std::string& error) {
        auto& clip = *static_cast<AudioClipRef*>(dst);
        if (j.is_null()) {
          clip = nullptr;
          return true;
        }
        if (!j.is_string()) {
          error = "a clip is named by a string";
          return false;
        }
        clip = LoadAudioClip(j.get<std::string>());  // a missing clip is logged and skipped
        return true;
      },
      [](void* dst, const void* src) { *static_cast<AudioClipRef*>(dst) = *static_cast<const AudioClipRef*>(src); },
      nullptr};
  return codec;
}

}  // namespace audio_internal

}  // namespace bm
