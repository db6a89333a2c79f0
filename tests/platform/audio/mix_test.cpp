// What the device mixes, rendered through the loopback output frame by frame with the game loop.

#include <gtest/gtest.h>

#include <cstdlib>

#include "audio_test_util.h"
#include "platform/app/app.h"
#include "platform/audio/audio.h"

namespace bm {
namespace {

using audio_test::Rms;
using audio_test::Tone;
using audio_test::ToneLevel;

constexpr int kRate = 44100;
constexpr float kFrameTime = 0.02f;
constexpr int kFrameSamples = 882;  // kRate × kFrameTime

class MixTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Audio::OpenLoopback(kRate)); }
  void TearDown() override { Audio::Close(); }

  // One game frame, then its stretch of sound.
  void Frame() {
    app.Frame(kFrameTime);
    std::vector<float> part = Audio::Render(kFrameSamples);
    mix.insert(mix.end(), part.begin(), part.end());
  }
  void RunUntil(float seconds) {
    while (static_cast<float>(mix.size() / 2) < seconds * kRate - 1) Frame();
  }
  int At(float seconds) const { return static_cast<int>(seconds * kRate); }
  // Level of a tone in the window [from, to) seconds, on the left channel.
  float Level(float hz, float from, float to, int channel = 0) const {
    return ToneLevel(mix, channel, At(from), At(to), hz, kRate);
  }
  AudioSource* NewSource(const char* name) { return app.scene().CreateObject(name)->AddComponent<AudioSource>(); }

  App app;
  std::vector<float> mix;  // stereo, interleaved
};

TEST_F(MixTest, MusicAndTwoOverlappingOneShotsAreAllHeardAtTheirTimes) {
  // The sound player's arrangement: the music loops on one source and the interface sounds are
  // one-shots on the same source.
  AudioSource* player = NewSource("audio_man");
  player->clip = Tone(220, 0.5f);  // shorter than the test: it must loop
  player->loop = true;
  player->Play();
  AudioClipRef create = Tone(1250, 0.3f);
  AudioClipRef click = Tone(2750, 0.3f);

  RunUntil(0.4f);
  player->PlayOneShot(create);  // sounds during [0.4, 0.7)
  RunUntil(0.6f);
  player->PlayOneShot(click);  // sounds during [0.6, 0.9), over the first
  EXPECT_EQ(player->one_shots_playing(), 2);
  RunUntil(1.3f);
  EXPECT_EQ(player->one_shots_playing(), 0);
  EXPECT_TRUE(player->is_playing());

  const float present = 0.15f, absent = 0.01f;  // the tones are made at 0.3
  struct Window {
    float from, to;
    bool music, create, click;
  } windows[] = {
      {0.05f, 0.35f, true, false, false}, {0.45f, 0.55f, true, true, false},  {0.62f, 0.68f, true, true, true},
      {0.75f, 0.85f, true, false, true},  {0.95f, 1.25f, true, false, false},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(testing::Message() << "window " << w.from << ".." << w.to);
    for (int channel : {0, 1}) {
      EXPECT_EQ(Level(220, w.from, w.to, channel) > present, w.music);
      EXPECT_EQ(Level(1250, w.from, w.to, channel) > present, w.create);
      EXPECT_EQ(Level(2750, w.from, w.to, channel) > present, w.click);
      if (!w.create) {
        EXPECT_LT(Level(1250, w.from, w.to, channel), absent);
      }
      if (!w.click) {
        EXPECT_LT(Level(2750, w.from, w.to, channel), absent);
      }
    }
  }
  // The one-shots start on the frame they were played in, to within one frame of sound.
  float onset_before = Level(1250, 0.4f - kFrameTime - 0.01f, 0.4f - kFrameTime);
  float onset_after = Level(1250, 0.4f + kFrameTime, 0.4f + kFrameTime + 0.01f);
  EXPECT_LT(onset_before, absent);
  EXPECT_GT(onset_after, present);
}

TEST_F(MixTest, StopSilencesTheMusicAndItsOneShotsAndClipsEnd) {
  AudioSource* player = NewSource("player");
  player->clip = Tone(330, 0.2f);
  player->loop = true;
  player->Play();
  player->PlayOneShot(Tone(1000, 1.0f));
  RunUntil(0.3f);
  player->Stop();
  EXPECT_FALSE(player->is_playing());
  EXPECT_EQ(player->one_shots_playing(), 0);
  RunUntil(0.5f);
  EXPECT_GT(Level(330, 0.05f, 0.25f), 0.15f);
  EXPECT_GT(Level(1000, 0.05f, 0.25f), 0.15f);
  EXPECT_LT(Rms(mix, 0, At(0.35f), At(0.5f)), 1e-4f);

  // A clip that does not loop ends by itself.
  AudioSource* blip = NewSource("blip");
  blip->clip = Tone(500, 0.1f);
  blip->Play();
  EXPECT_TRUE(blip->is_playing());
  RunUntil(0.7f);
  EXPECT_FALSE(blip->is_playing());

  // Volume, mute and pause follow the fields.
  blip->loop = true;
  blip->Play();
  RunUntil(0.8f);
  blip->volume = 0.5f;
  RunUntil(0.9f);
  blip->mute = true;
  RunUntil(1.0f);
  blip->mute = false;
  blip->Pause();
  RunUntil(1.1f);
  blip->UnPause();
  RunUntil(1.2f);
  float full = Level(500, 0.72f, 0.78f);
  EXPECT_GT(full, 0.15f);
  EXPECT_NEAR(Level(500, 0.82f, 0.88f) / full, 0.5f, 0.05f);
  EXPECT_LT(Rms(mix, 0, At(0.93f), At(1.0f)), 1e-3f);
  EXPECT_LT(Rms(mix, 0, At(1.03f), At(1.1f)), 1e-4f);
  EXPECT_NEAR(Level(500, 1.12f, 1.2f) / full, 0.5f, 0.05f);
}

TEST_F(MixTest, PlacedSoundsFadeWithDistanceAndPanTowardsTheirSide) {
  Object* camera = app.scene().CreateObject("camera");
  camera->AddComponent<AudioListener>();
  auto place = [&](const char* name, Vec3 at, float hz, float blend) {
    Object* o = app.scene().CreateObject(name);
    o->SetPosition(at);
    auto* s = o->AddComponent<AudioSource>();
    s->clip = Tone(hz, 0.5f);
    s->loop = true;
    s->spatial_blend = blend;
    s->min_distance = 1;
    s->max_distance = 50;
    s->Play();
    return s;
  };
  place("near", {0, 0, 2}, 400, 1);
  place("far", {0, 0, 8}, 600, 1);
  place("flat far away", {0, 0, 40}, 800, 0);
  place("beyond the fade", {0, 0, 200}, 1000, 1);
  AudioSource* right = place("right", {5, 0, 0}, 1300, 1);
  RunUntil(0.3f);

  float near = Level(400, 0.1f, 0.3f), far = Level(600, 0.1f, 0.3f);
  EXPECT_NEAR(near / far, 4.0f, 0.6f);                                    // the level falls as 1 / distance
  EXPECT_NEAR(Level(800, 0.1f, 0.3f), Level(800, 0.1f, 0.3f, 1), 0.01f);  // flat: both sides alike
  EXPECT_GT(Level(800, 0.1f, 0.3f), near);                                // and not faded by distance
  EXPECT_NEAR(Level(1000, 0.1f, 0.3f) / far, 8.0f / 50.0f, 0.03f);        // no fainter than at 50
  // Seen from a listener looking along +Z, +X is on the right.
  EXPECT_GT(Level(1300, 0.1f, 0.3f, 1), 2 * Level(1300, 0.1f, 0.3f, 0));

  // Turn the listener round: the same source is now on the left.
  camera->SetRotation(Quat::Euler(0, 180, 0));
  RunUntil(0.6f);
  EXPECT_GT(Level(1300, 0.4f, 0.6f, 0), 2 * Level(1300, 0.4f, 0.6f, 1));

  // Sources follow their objects.
  right->object()->SetPosition({-5, 0, 0});
  RunUntil(0.9f);
  EXPECT_GT(Level(1300, 0.7f, 0.9f, 1), 2 * Level(1300, 0.7f, 0.9f, 0));
}

TEST_F(MixTest, SourcesFromTemplatesPlayOnAwakeAndStopWithTheirObject) {
  Object* speaker = app.scene().CreateObject("speaker");
  auto* s = speaker->AddComponent<AudioSource>();
  s->clip = Tone(700, 0.25f);
  s->loop = true;
  Object* copy = app.scene().Instantiate(*speaker, {}, Quat::Identity(), nullptr);
  auto* copied = copy->GetComponent<AudioSource>();
  ASSERT_TRUE(copied);
  EXPECT_TRUE(copied->is_playing());  // play_on_awake, with the copied clip
  speaker->SetActive(false);
  RunUntil(0.2f);
  copy->SetActive(false);  // disabling stops it
  EXPECT_FALSE(copied->is_playing());
  RunUntil(0.3f);
  copy->SetActive(true);  // and enabling plays it again
  EXPECT_TRUE(copied->is_playing());
  RunUntil(0.4f);
  app.scene().Destroy(copy);
  RunUntil(0.6f);
  EXPECT_GT(Level(700, 0.02f, 0.18f), 0.15f);
  EXPECT_LT(Level(700, 0.22f, 0.3f), 0.01f);
  EXPECT_GT(Level(700, 0.32f, 0.38f), 0.15f);
  EXPECT_LT(Rms(mix, 0, At(0.45f), At(0.6f)), 1e-4f);
}

TEST(AudioOutputTest, ClosingAndReopeningKeepsSourcesWorking) {
  ASSERT_TRUE(Audio::OpenLoopback(kRate));
  App app;
  auto* s = app.scene().CreateObject("s")->AddComponent<AudioSource>();
  s->clip = Tone(440, 0.5f);
  s->loop = true;
  s->Play();
  app.Frame(kFrameTime);
  Audio::Close();
  EXPECT_FALSE(s->is_playing());
  app.Frame(kFrameTime);  // nothing to do, nothing breaks
  ASSERT_TRUE(Audio::OpenLoopback(kRate));
  s->Play();
  app.Frame(kFrameTime);
  std::vector<float> mix = Audio::Render(4410);
  EXPECT_GT(ToneLevel(mix, 0, 0, 4410, 440, kRate), 0.15f);
  Audio::Close();
}

// With no sound device the game plays into a silent output that keeps time. OpenAL reads its driver
// list once per process, so this runs in a fresh child process.
TEST(AudioOutputDeathTest, NoDeviceFallsBackToSilentOutputThatKeepsTime) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
        Audio::Close();
        bool ok = Audio::Open() && Audio::output() == AudioOutput::Silent;
        App app;
        auto* s = app.scene().CreateObject("s")->AddComponent<AudioSource>();
        s->clip = Tone(440, 0.15f);
        s->Play();
        ok = ok && s->is_playing();
        app.RunFrames(5, kFrameTime);  // 0.1 s: not over yet
        bool still = s->is_playing();
        app.RunFrames(5, kFrameTime);
        ok = ok && still && !s->is_playing();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace bm
