#pragma once
// The windowed loop's side of input: once per frame, InputBeginFrame() and then every pending SDL event
// through InputFeedSdlEvent(). SDL stays inside the platform: the event is passed untyped.

namespace bm {

struct LaunchOptions;

/// Starts a new input frame: touches that began or moved last frame become stationary, ended ones
/// are dropped, the down/up flags, the per-frame movement, the wheel and the typed text are cleared.
/// Call before feeding the frame's events.
void InputBeginFrame();

/// Takes one SDL event (`const SDL_Event*`): mouse, wheel, keys, text input and touch fingers; other
/// events are ignored. Positions are turned into screen pixels through Screen's size.
void InputFeedSdlEvent(const void* sdl_event);

/// Applies the command line: `--touch` (or a touch build) turns on the desktop touch emulation. The
/// game's start-up calls it; the windowed loop need not.
void InputApplyLaunchOptions(const LaunchOptions& options);

}  // namespace bm
