#pragma once
// The start screen: the privacy-policy consent asked once, then the main menu (play, policy pages,
// contact, guide, share, rate, language, quit); the object that lives across scenes; and the pacer of
// app-open advertisements, which shows one when the player comes back to the app.

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class lobby : public Component {
 public:
  Handle<Object> pp_window;    ///< "Policy": the consent panel
  Handle<Object> main_window;  ///< "main": the main menu

  void Start() override;
  void AcceptPP();
  void OpenPP();
  void OpenGDPR();
  void ContactForm();
  void OpenGuide();
  void OpenFacebook();
  void StartGame();
  void Exit();
};

/// The start screen's rating button: gone for good once the player went to rate.
class RateUs : public Component {
 public:
  Handle<Object> ratingButton;
  Handle<Object> Lang;  ///< the panel the button opens
  void Start() override;
  void Click();
  void RateGame();
};

class ExitButton : public Component {
 public:
  void OnClick();
};

/// Keeps its object alive across scene loads; a second one (the start scene entered again) removes
/// its own object, so exactly one survives.
class Instance : public Component {
 public:
  void Awake() override;
  void OnDestroy() override;
};

/// Where app-open advertisements come from. The desktop build has none: `NoAdvertising` never has
/// one ready and never loads one.
class AdService {
 public:
  virtual ~AdService() = default;
  virtual void Configure(bool consent, int memory_mb) = 0;
  virtual bool IsAppOpenReady() = 0;
  virtual void RequestAppOpen() = 0;
  virtual void ShowAppOpen() = 0;
  // Events the service raises (set by the pacer).
  std::function<void()> on_loaded, on_failed_to_load, on_failed_to_show, on_closed;
};

class NoAdvertising : public AdService {
 public:
  void Configure(bool, int) override {}
  bool IsAppOpenReady() override { return false; }
  void RequestAppOpen() override {}
  void ShowAppOpen() override {}
};

/// The pacer: after `appOpenTimer` seconds, coming back to the app shows an app-open advertisement
/// when one is ready (or as soon as one loads).
class Ads : public Component {
 public:
  bool startAppOpen = false;
  float appOpenTimer = 10;

  static Ads* instance;
  /// The service used by pacers made from now on (tests put a fake here).
  static std::function<std::unique_ptr<AdService>()>& ServiceFactory();

  void Awake() override;
  void OnDestroy() override;
  void Update(float dt) override;
  /// The app came back to the foreground.
  void OnAppForeground();
  void StartAppOpen() { startAppOpen = true; }
  AdService* service() const { return service_.get(); }

 private:
  void ShowWhenLoaded();
  std::unique_ptr<AdService> service_;
  bool waiting_for_load_ = false;
  float waited_ = 0;  ///< game time since the pacer was made, until app-open advertisements may show
};

}  // namespace bm
