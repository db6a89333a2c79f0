/*
 * Registers the test enum, struct and components under the names that JSON in the tests uses for
 * types, fields and operations. Members left out here, such as received and moves, are results for
 * tests to read and are not known as template fields.
 */
#include "platform/scene/test_components.h"

namespace bm::test {

BM_REGISTER(scene_test_components) {
  RegisterEnum<Mode>("Mode", {{"Off", Mode::Off}, {"Slow", Mode::Slow}, {"Fast", Mode::Fast}});
  RegisterStruct<Inner>("Inner").Field("count", &Inner::count).Field("link", &Inner::link);
  RegisterComponent<probe>("probe")
      .Field("label", &probe::label)
      .Field("number", &probe::number)
      .Field("speed", &probe::speed)
      .Field("flag", &probe::flag)
      .Field("offset", &probe::offset)
      .Field("turn", &probe::turn)
      .Field("tint", &probe::tint)
      .Field("mode", &probe::mode)
      .Field("weights", &probe::weights)
      .Field("names", &probe::names)
      .Field("target", &probe::target)
      .Field("targets", &probe::targets)
      .Field("inner", &probe::inner)
      .Field("on_click", &probe::on_click)
      .Operation("Move", &probe::Move)
      .Operation("Stop", &probe::Stop);
  // Offers an operation with the same name as probe's, so "Move" alone does not identify a
  // component type.
  RegisterComponent<other>("other").Operation("Move", &other::Move);
  RegisterComponent<quiet>("quiet");
}

}  // namespace bm::test
