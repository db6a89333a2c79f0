// What the player hears in the game scene, rendered through the loopback output frame by frame: the
// music from the start, the interface sounds over it, the music toggle; and the language the game
// starts in when the stored one has no table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "editor/audio_man.h"
#include "editor/localizator.h"
#include "editor/ui_glue.h"
#include "platform/audio/audio.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

constexpr int kRate = 44100;
constexpr float kSilence = 1e-4f;  // RMS of the mix with nothing sounding (it is exactly 0 in practice)

// Root mean square of the left channel of an interleaved stereo mix, frames [from, to).
float Rms(const std::vector<float>& mix, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += mix[2 * i] * mix[2 * i];
  return static_cast<float>(std::sqrt(sum / static_cast<double>(std::max<size_t>(to - from, 1))));
}

class GameSound : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }
  void Start() {
    ASSERT_TRUE(Audio::OpenLoopback(kRate));
    GameHarness::Options o;
    o.start_frames = 0;
    game = std::make_unique<GameHarness>(o);
    player = game->scene().FindObjectOfType<audio_man>(true);
    ASSERT_NE(player, nullptr);
  }
  void Stop() {
    game.reset();
    Audio::Close();
    mix.clear();
  }

  size_t frames_heard() const { return mix.size() / 2; }
  // Renders `seconds` of what the device plays now.
  void Listen(float seconds) {
    std::vector<float> part = Audio::Render(static_cast<int>(seconds * kRate));
    mix.insert(mix.end(), part.begin(), part.end());
  }
  // Game frames of 1/60 s, each followed by its stretch of sound.
  void Play(int frames) {
    for (int i = 0; i < frames; ++i) {
      game->Frames(1);
      Listen(1.0f / 60);
    }
  }
  // What the next `seconds` sound like after an action (it starts at the first rendered sample).
  float After(float seconds) {
    size_t from = frames_heard();
    Listen(seconds);
    return Rms(mix, from, frames_heard());
  }

  std::unique_ptr<GameHarness> game;
  audio_man* player = nullptr;
  std::vector<float> mix;  // stereo, interleaved
};

TEST_F(GameSound, TheMusicPlaysFromTheStartAndAClickIsHeardOverIt) {
  Play(60);
  ASSERT_TRUE(player->music_playing());
  // A second of music: well above silence all through, and never clipped.
  for (float from : {0.1f, 0.4f, 0.7f}) {
    auto a = static_cast<size_t>(from * kRate), b = static_cast<size_t>((from + 0.25f) * kRate);
    EXPECT_GT(Rms(mix, a, b), 0.01f) << "music at " << from << " s";
  }

  // Opening the settings clicks. The same start is heard again without the press: what differs
  // between the two is the click alone (the mix is rendered exactly alike).
  int clicks = player->sounds_played(SoundType::click);
  int first = game->input().frame();
  ASSERT_TRUE(game->Press("creations/settings"));
  int gesture = game->input().frame() - first;
  EXPECT_EQ(player->sounds_played(SoundType::click), clicks + 1);
  size_t pressed = frames_heard();
  Listen(0.5f);
  std::vector<float> with_click = mix;
  auto loudest = std::minmax_element(with_click.begin(), with_click.end());
  EXPECT_LE(std::max(-*loudest.first, *loudest.second), 1.0f) << "the click over the music clips";

  Stop();
  Start();
  Play(60);
  game->Frames(gesture);
  Listen(0.5f);
  ASSERT_EQ(mix.size(), with_click.size());
  std::vector<float> click(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) click[i] = with_click[i] - mix[i];
  auto seconds = [&](float s) { return pressed + static_cast<size_t>(s * kRate); };
  EXPECT_LT(Rms(click, 0, pressed), kSilence) << "the two runs differ before the press";
  EXPECT_GT(Rms(click, pressed, seconds(0.03f)), 0.02f) << "no click heard";
  EXPECT_LT(Rms(click, seconds(0.2f), seconds(0.5f)), kSilence) << "the click goes on";
  EXPECT_GT(Rms(mix, seconds(0.2f), seconds(0.5f)), 0.01f);  // and the music does
}

TEST_F(GameSound, TheMusicToggleSilencesTheMusicAndBringsItBack) {
  Play(30);
  ASSERT_TRUE(game->Press("creations/settings"));
  ASSERT_TRUE(game->Press("settings_window/music"));  // off (it is on at first start)
  EXPECT_EQ(Settings::Get().GetInt("Music", 0), 1);
  Listen(0.3f);  // the toggle's own click dies away
  EXPECT_LT(After(0.5f), kSilence);
  ASSERT_TRUE(game->Press("settings_window/music"));  // on again
  Listen(0.1f);
  EXPECT_GT(After(0.5f), 0.01f);
}

TEST_F(GameSound, ASoundWithoutAClipIsNeitherCountedNorHeard) {
  Play(2);
  player->OnOffMusic(false);
  Listen(0.2f);
  for (SoundType type : {SoundType::create, SoundType::delete_, SoundType::click, SoundType::allert}) {
    SCOPED_TRACE(static_cast<int>(type));
    int before = player->sounds_played(type);
    player->PlaySound(type);
    EXPECT_EQ(player->sounds_played(type), before + 1);
    EXPECT_GT(After(0.1f), 0.005f);
    Listen(0.6f);
  }
  player->click_sound = nullptr;
  int before = player->sounds_played(SoundType::click);
  player->PlaySound(SoundType::click);
  EXPECT_EQ(player->sounds_played(SoundType::click), before);
  EXPECT_LT(After(0.1f), kSilence);
}

TEST_F(GameSound, ASoundPlayerWithoutClipsSaysSoAtStart) {
  Play(1);
  TakeLoggedLines();
  game->scene().CreateObject("bare sound")->AddComponent<audio_man>();
  std::string lines = TakeLoggedLines();
  for (const char* field : {"create_sound", "delete_sound", "click_sound", "allert_sound", "treck"})
    EXPECT_NE(lines.find(std::string("no clip for ") + field), std::string::npos) << field << "\n" << lines;
}

TEST(Languages, AStoredLanguageWithoutATableFallsBackToTheDefaultAndIsNotOverwritten) {
  std::filesystem::path data;
  {
    GameHarness first;
    data = first.data_folder();
    first.KeepDataFolder();
    // A language the platform knows but the game has no table for.
    Settings::Get().SetString("SelectedLanguage", "French");
    Settings::Get().Save();
  }
  GameHarness::Options o;
  o.data_folder = data;
  GameHarness g(o);
  ASSERT_TRUE(localizator::instance);
  EXPECT_FALSE(localizator::instance->cur_lang.lang.empty());
  EXPECT_FALSE(GetUiText(g.Find("creations/title_bar/title")).empty());
  EXPECT_EQ(Settings::Get().GetString("SelectedLanguage"), "French");
  // Choosing a language the game has still works and is stored.
  localizator::instance->SetLanguage("German");
  EXPECT_EQ(GetUiText(g.Find("creations/title_bar/title")), "Kreationen");
  EXPECT_EQ(Settings::Get().GetString("SelectedLanguage"), "German");
}

}  // namespace
}  // namespace bm
