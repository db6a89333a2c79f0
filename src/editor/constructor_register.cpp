// The controller's own field and the sound kinds. Each tool registers its fields, operations and
// modes in its own file; the editor's audio component is registered here beside them.

#include "editor/audio_man.h"
#include "editor/constructor.h"
#include "platform/scene/registry.h"

namespace bm {

BM_REGISTER(editor_constructor) {
  RegisterEnum<SoundType>("SoundType", {{"create", SoundType::create},
                                        {"delete", SoundType::delete_},
                                        {"click", SoundType::click},
                                        {"allert", SoundType::allert}});
  RegisterComponent<constructor>("constructor").Field("state", &constructor::state);
  RegisterComponent<audio_man>("audio_man")
      .Field("create_sound", &audio_man::create_sound)
      .Field("delete_sound", &audio_man::delete_sound)
      .Field("click_sound", &audio_man::click_sound)
      .Field("allert_sound", &audio_man::allert_sound)
      .Field("treck", &audio_man::treck)
      .Field("music_volume", &audio_man::music_volume)
      .Operation("OnOffMusic", &audio_man::OnOffMusic)
      .Operation("PlaySound", &audio_man::PlaySound);
}

}  // namespace bm
