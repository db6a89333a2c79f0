#include "frontend/lobby.h"

#include <fstream>

#include "platform/app/app.h"
#include "platform/app/links.h"
#include "platform/app/system.h"
#include "platform/app/window.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

namespace {

void Quit() {
  if (App* app = App::Current()) app->Quit();
}

// Installed memory in MB, for the advertising service's loading mode (0 when unknown).
int MemoryMb() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long kb = 0;
  while (meminfo >> key >> kb)
    if (key == "MemTotal:") return static_cast<int>(kb / 1024);
  return 0;
}

}  // namespace

// ---- start screen ----

void lobby::Start() {
  if (!pp_window) pp_window = object()->Find("Policy");
  if (!main_window) main_window = object()->Find("main");
  if (Settings::Get().HasKey("Policy")) {
    if (Object* m = main_window.Get()) m->SetActive(true);
    if (Object* p = pp_window.Get()) p->SetActive(false);
  }
}

void lobby::AcceptPP() {
  Settings::Get().SetInt("Policy", 1);
  Settings::Get().Save();
  if (Object* m = main_window.Get()) m->SetActive(true);
  if (Object* p = pp_window.Get()) p->SetActive(false);
}

void lobby::OpenPP() { OpenUrl(ConfiguredLink("privacy")); }
void lobby::OpenGDPR() { OpenUrl(ConfiguredLink("data_protection")); }
void lobby::ContactForm() { OpenUrl(ConfiguredLink("contact")); }
void lobby::OpenGuide() { OpenUrl(ConfiguredLink("video_guide")); }

void lobby::OpenFacebook() {
  Log("SHARE");
  ShareAddress(ConfiguredLink("store"), object()->Find("share_note"));
}

void lobby::StartGame() {
  if (Object* loading = object()->Find("loading")) loading->SetActive(true);
  if (App* app = App::Current()) app->LoadScene("game");
}

void lobby::Exit() { Quit(); }

// ---- rating button ----

void RateUs::Start() {
  if (Object* b = ratingButton.Get()) b->SetActive(!Settings::Get().HasKey("Rategame"));
}

void RateUs::Click() {
  if (Object* l = Lang.Get()) l->SetActive(true);
}

void RateUs::RateGame() {
  OpenUrl(ConfiguredLink("store"));
  Settings::Get().SetInt("Rategame", 1);
  Settings::Get().Save();
  if (Object* b = ratingButton.Get()) b->SetActive(false);
}

void ExitButton::OnClick() {
  Log("EXIT");
  Quit();
}

// ---- the object that lives across scenes ----

namespace {
Handle<Component>& Survivor() {
  static Handle<Component> survivor;
  return survivor;
}
}  // namespace

void Instance::Awake() {
  if (Survivor() && Survivor().Get() != this) {
    scene()->Destroy(object());
    return;
  }
  Survivor() = this;
  object()->set_dont_destroy_on_load(true);
}

void Instance::OnDestroy() {
  if (Survivor().Get() == this) Survivor() = nullptr;
}

// ---- app-open advertising ----

Ads* Ads::instance = nullptr;

std::function<std::unique_ptr<AdService>()>& Ads::ServiceFactory() {
  static std::function<std::unique_ptr<AdService>()> factory = [] { return std::make_unique<NoAdvertising>(); };
  return factory;
}

void Ads::Awake() {
  // The start scene entered again brings a second pacer on an object that is on its way out (its
  // Instance removes it): the first one stays the instance and keeps its service and timer.
  if (instance && instance != this) return;
  instance = this;
  service_ = ServiceFactory()();
  service_->Configure(true, MemoryMb());
  service_->on_loaded = [this] {
    if (waiting_for_load_) ShowWhenLoaded();
  };
  service_->on_failed_to_load = [this] { waiting_for_load_ = false; };
  service_->on_failed_to_show = [this] { service_->RequestAppOpen(); };
  service_->on_closed = [this] { service_->RequestAppOpen(); };
  service_->RequestAppOpen();
}

// Counted here rather than scheduled: the pacer outlives the scene it was made in, and a scene change
// drops the scene's scheduled tasks (pressing play within the first seconds would lose the timer).
void Ads::Update(float dt) {
  if (startAppOpen || !service_) return;
  waited_ += dt;
  if (waited_ >= appOpenTimer) StartAppOpen();
}

void Ads::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (service_)
    service_->on_loaded = service_->on_failed_to_load = service_->on_failed_to_show = service_->on_closed = nullptr;
}

void Ads::OnAppForeground() {
  if (!startAppOpen || !service_) return;
  if (service_->IsAppOpenReady()) {
    ShowWhenLoaded();
    return;
  }
  waiting_for_load_ = true;
  service_->RequestAppOpen();
}

void Ads::ShowWhenLoaded() {
  waiting_for_load_ = false;
  service_->ShowAppOpen();
}

// Coming back to the app: on the desktop, the game's window getting the keyboard focus again.
void WatchForeground(Scene&) {
  static bool had_focus = true;
  bool focus = Window::focused();
  if (focus && !had_focus && Ads::instance) Ads::instance->OnAppForeground();
  had_focus = focus;
}

BM_REGISTER(frontend_lobby) {
  App::InstallHooks().push_back([](App& app) { app.after_input.push_back(WatchForeground); });
  RegisterComponent<lobby>("lobby")
      .Field("pp_window", &lobby::pp_window)
      .Field("main_window", &lobby::main_window)
      .Operation("AcceptPP", &lobby::AcceptPP)
      .Operation("OpenPP", &lobby::OpenPP)
      .Operation("OpenGDPR", &lobby::OpenGDPR)
      .Operation("ContactForm", &lobby::ContactForm)
      .Operation("OpenGuide", &lobby::OpenGuide)
      .Operation("OpenFacebook", &lobby::OpenFacebook)
      .Operation("StartGame", &lobby::StartGame)
      .Operation("Exit", &lobby::Exit);
  RegisterComponent<RateUs>("RateUs")
      .Field("ratingButton", &RateUs::ratingButton)
      .Field("Lang", &RateUs::Lang)
      .Operation("Click", &RateUs::Click)
      .Operation("RateGame", &RateUs::RateGame);
  RegisterComponent<ExitButton>("ExitButton").Operation("OnClick", &ExitButton::OnClick);
  RegisterComponent<Instance>("Instance");
  RegisterComponent<Ads>("Ads").Field("appOpenTimer", &Ads::appOpenTimer);
}

}  // namespace bm
