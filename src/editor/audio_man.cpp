/*
 * One AudioSource carries both the looping music and the interface sounds, which are laid over it
 * as one-shots. Awake finds or adds that source and stores it in aud, through which the other
 * methods reach it; they leave the sound alone when the handle gives nothing.
 */
#include "editor/audio_man.h"

#include "platform/io/log.h"
#include "platform/scene/object.h"

namespace bm {

void audio_man::Awake() {
  // A clip the scene does not give stays silent all game: say so once, at start.
  const std::pair<const char*, const AudioClipRef*> clips[] = {{"create_sound", &create_sound},
                                                               {"delete_sound", &delete_sound},
                                                               {"click_sound", &click_sound},
                                                               {"allert_sound", &allert_sound},
                                                               {"treck", &treck}};
  for (auto& [field, clip] : clips)
    if (!*clip) Log(std::string("audio_man: no clip for ") + field + "; that sound is not played");
  AudioSource* source = GetComponent<AudioSource>();
  if (!source) source = object()->AddComponent<AudioSource>();
  aud = source;
  // The music loops on the player's own source from the start.
  source->play_on_awake = false;
  source->clip = treck;
  source->loop = true;
  source->volume = music_volume;
  source->spatial_blend = 0;
  if (treck) {
    source->Play();
    music_on_ = true;
  }
}

void audio_man::OnOffMusic(bool b) {
  AudioSource* source = aud.Get();
  music_on_ = b;
  if (!source) return;
  if (b) {
    if (!source->is_playing()) source->Play();
  } else {
    source->Stop();
  }
}

void audio_man::PlaySound(SoundType type) {
  int i = static_cast<int>(type);
  if (i < 0 || i > 3) return;
  // The order ties each SoundType value to its clip: 2 plays click_sound. The range check above
  // guards this array and counts_ alike.
  const AudioClipRef clips[] = {create_sound, delete_sound, click_sound, allert_sound};
  AudioSource* source = aud.Get();
  if (!source || !clips[i]) return;
  // The scale is the inverse of the volume Awake put on the source: 0.5 gives 2. Zero or less
  // falls back to 1, which avoids dividing by zero.
  source->PlayOneShot(clips[i], 1.0f / (music_volume > 0 ? music_volume : 1.0f));
  ++counts_[i];
}

}  // namespace bm
