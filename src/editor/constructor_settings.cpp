// Settings window, frame-rate counter, day and night, outward links.

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "editor/audio_man.h"
#include "editor/constructor.h"
#include "editor/render_glue.h"
#include "editor/ui_glue.h"
#include "platform/app/clock.h"
#include "platform/app/links.h"
#include "platform/app/scheduler.h"
#include "platform/app/system.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

namespace {
// A toggle's stored value. The file is written only when the value is new: at start the toggles write
// back what the store already holds, and a write syncs the disk while the player waits.
void StoreToggle(const char* key, int value) {
  Settings& st = Settings::Get();
  if (st.HasKey(key) && st.GetInt(key) == value) return;
  st.SetInt(key, value);
  st.Save();
}
}  // namespace

void SettingsTool::LookUp(ScreenLookup& root) {
  settings_window_root = root.Find("settings_window");
  music_toggle = root.Find("settings_window/music");
  autosave_toggle = root.Find("settings_window/autosave");
  FPS_counter_toggle = root.Find("settings_window/fps");
  night_toggle = root.Find("settings_window/night");
  fps_counter = root.Find("fps");
  addetive_panel = root.Find("constructor/building/panel");
  rate_game_gui = root.Find("rate_game");
}

// Settings open over the creations screen only: from anywhere else, closing them would bring the
// creations screen back over the screen the player was on.
void constructor::OpenSettings() {
  Object* creations = creations_gui.Get();
  if (!creations || !creations->active_in_hierarchy()) return;
  SwitchScreen({creations_gui}, {settings_window_root});
}

void constructor::CloseSettings() {
  Object* window = settings_window_root.Get();
  if (!window || !window->active_self()) return;
  SwitchScreen({settings_window_root}, {creations_gui});
}

void constructor::OnOffMusic(bool b) {
  StoreToggle("Music", b ? 0 : 1);
  if (audio_man* a = aud.Get()) a->OnOffMusic(b);
  PlaySound(SoundType::click);
}

void constructor::SetAutosave(bool b) {
  StoreToggle("Autosave", b ? 1 : 0);
  PlaySound(SoundType::click);
}

void constructor::SetFPSCounter(bool b) {
  StoreToggle("FPS", b ? 1 : 0);
  Show(fps_counter, b);
  PlaySound(SoundType::click);
}

void constructor::SetNight(bool b) {
  SetSkyAndFog(b, b ? fog_color_night : fog_color_day, b ? fog_density_night : fog_density_day);
  StoreToggle("Night", b ? 1 : 0);
  PlaySound(SoundType::click);
}

void constructor::LoadSettings() {
  Settings& st = Settings::Get();
  // Music, through the toggle's own operation.
  bool music = st.GetInt("Music", 0) != 1;
  SetUiToggle(music_toggle.Get(), music, false);
  OnOffMusic(music);
  // Night at the end of the first frame.
  Handle<Component> self = this;
  Scheduler::Current().EndOfFrame(
      [this] {
        bool night = Settings::Get().GetInt("Night", 0) == 1;
        SetUiToggle(night_toggle.Get(), night, false);
        SetNight(night);
      },
      self);
  // Autosave: on and stored at the first start.
  if (!st.HasKey("Autosave")) {
    st.SetInt("Autosave", 1);
    st.Save();
  }
  SetUiToggle(autosave_toggle.Get(), st.GetInt("Autosave", 1) == 1, false);
  // Frame-rate counter.
  bool fps = st.GetInt("FPS", 0) == 1;
  SetUiToggle(FPS_counter_toggle.Get(), fps, false);
  Show(fps_counter, fps);
}

void constructor::OpenAddetivePanel() {
  Show(addetive_panel, true);
  PlaySound(SoundType::click);
}

void constructor::CloseAddetivePanel() {
  Show(addetive_panel, false);
  PlaySound(SoundType::click);
}

void constructor::OpenGuide() { OpenUrl(ConfiguredLink(guide_url_key)); }

void constructor::WriteMessage() { OpenUrl(ConfiguredLink(message_url_key)); }

void constructor::Share() {
  // The desktop has no share sheet: the address goes to the clipboard, and the player is told so.
  ShareAddress(ConfiguredLink(share_url_key), object()->Find("share_note"));
}

void constructor::ApplyFont() {
  // One font serves every script the tables use; nothing to swap at run time.
}

void constructor::RateGame() {
  Show(rate_game_gui, false);
  OpenUrl(ConfiguredLink(share_url_key));
  Settings::Get().SetInt("Rategame", 1);
  Settings::Get().Save();
  PlaySound(SoundType::click);
}

void constructor::RateLater() {
  // The count starts again at 1: the prompt comes back on the third start from now.
  Show(rate_game_gui, false);
  Settings::Get().SetInt("Rate", 1);
  Settings::Get().Save();
  PlaySound(SoundType::click);
}

void constructor::RateCancel() {
  Show(rate_game_gui, false);
  PlaySound(SoundType::click);
}

void constructor::OpenLanguageWindow() {
  if (Object* w = object()->Find("language_window")) w->SetActive(true);
  PlaySound(SoundType::click);
}

// ---- frame-rate counter ----

void fps_counter::Update(float dt) {
  timeleft -= dt;
  if (dt > 0) accum += Time().time_scale / dt;
  frames += 1;
  Object* text = object()->Find("text");
  if (!text) text = object();
  if (timeleft <= 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "FPS: %.2f", frames > 0 ? accum / frames : 0.0f);
    SetUiText(text, buf);
    timeleft = updateInterval;
    accum = 0;
    frames = 0;
  }
  float f = frames > 0 ? accum / frames : NAN;
  if (std::isnan(f)) return;
  if (f < 20) SetUiTextColor(text, {1, 0, 0, 1});
  else if (f < 30) SetUiTextColor(text, {1, 0.9215686f, 0.01568627f, 1});
  else if (f > 30) SetUiTextColor(text, {0, 1, 0, 1});
}

BM_REGISTER(editor_settings) {
  RegisterComponent<constructor>("constructor")
      .Field<Color>("fog_color_day", &constructor::fog_color_day)
      .Field<Color>("fog_color_night", &constructor::fog_color_night)
      .Field<float>("fog_density_day", &constructor::fog_density_day)
      .Field<float>("fog_density_night", &constructor::fog_density_night)
      .Operation("OpenSettings", &constructor::OpenSettings)
      .Operation("CloseSettings", &constructor::CloseSettings)
      .Operation("OnOffMusic", &constructor::OnOffMusic)
      .Operation("SetAutosave", &constructor::SetAutosave)
      .Operation("SetFPSCounter", &constructor::SetFPSCounter)
      .Operation("SetNight", &constructor::SetNight)
      .Operation("OpenAddetivePanel", &constructor::OpenAddetivePanel)
      .Operation("CloseAddetivePanel", &constructor::CloseAddetivePanel)
      .Operation("OpenGuide", &constructor::OpenGuide)
      .Operation("Share", &constructor::Share)
      .Operation("WriteMessage", &constructor::WriteMessage)
      .Operation("ApplyFont", &constructor::ApplyFont)
      .Operation("OpenLanguageWindow", &constructor::OpenLanguageWindow)
      .Operation("RateGame", &constructor::RateGame)
      .Operation("RateLater", &constructor::RateLater)
      .Operation("RateCancel", &constructor::RateCancel);
  RegisterComponent<fps_counter>("fps_counter").Field("updateInterval", &fps_counter::updateInterval);
}

}  // namespace bm
