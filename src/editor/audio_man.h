#pragma once
// The sound player of the game scene: loops the music and plays the interface sounds over it.

#include <string>

#include "editor/constructor.h"
#include "platform/audio/audio.h"
#include "platform/scene/component.h"

namespace bm {

class audio_man : public Component {
 public:
  Handle<AudioSource> aud;
  // Clips (given by the scene: "click" is assets/sounds/click.wav).
  AudioClipRef create_sound, delete_sound, click_sound, allert_sound, treck;
  float music_volume = 0.5f;

  void Awake() override;
  void OnOffMusic(bool b);
  void PlaySound(SoundType type);
  bool music_playing() const { return music_on_; }
  /// Sounds handed to the source since start (a type without a clip is never counted).
  int sounds_played(SoundType type) const { return counts_[static_cast<int>(type)]; }

 private:
  bool music_on_ = false;
  int counts_[4] = {0, 0, 0, 0};
};

/// The frame-rate counter display.
class fps_counter : public Component {
 public:
  float updateInterval = 0.5f;
  float accum = 0;
  float frames = 0;
  float timeleft = 0;
  void Awake() override { timeleft = updateInterval; }
  void Update(float dt) override;
};

}  // namespace bm
