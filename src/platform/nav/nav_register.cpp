// The agent's fields and operations, as templates name them; the same with or without navigation.
#include "platform/nav/nav_agent.h"
#include "platform/scene/registry.h"

namespace bm {

BM_REGISTER(platform_nav_agent) {
  RegisterComponent<nav_agent>("nav_agent")
      .Field("speed", &nav_agent::speed)
      .Field("angular_speed", &nav_agent::angular_speed)
      .Field("acceleration", &nav_agent::acceleration)
      .Field("stopping_distance", &nav_agent::stopping_distance)
      .Field("radius", &nav_agent::radius)
      .Field("height", &nav_agent::height)
      .Field("is_stopped", &nav_agent::is_stopped)
      .Operation("Stop", &nav_agent::Stop)
      .Operation("Resume", &nav_agent::Resume)
      .Operation("ResetPath", &nav_agent::ResetPath);
}

}  // namespace bm
