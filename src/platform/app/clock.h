#pragma once
// The game's clocks: frame time and game time (scaled), and the fixed physics step.

#include <cstdint>

namespace bm {

struct Clock {
  double time = 0;           ///< game time in seconds (scaled), at the start of this frame or step
  float delta_time = 0;      ///< scaled seconds of this frame; the fixed step inside FixedUpdate
  double unscaled_time = 0;  ///< real seconds since start
  float unscaled_delta_time = 0;
  float fixed_delta_time = 0.02f;
  float time_scale = 1.0f;
  float maximum_delta_time = 1.0f / 3.0f;  ///< longer frames are cut to this
  int max_steps_per_frame = 8;
  double fixed_time = 0;
  uint64_t frame_count = 0;
  bool in_fixed_step = false;
};

/// The running game's clock (game thread).
Clock& Time();

}  // namespace bm
