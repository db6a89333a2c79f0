// The controller's fields that scenes set and the operations that screens call, for the modes, the
// catalogue and the settings. Each other tool registers its own in its file.

#include "editor/audio_man.h"
#include "editor/constructor.h"
#include "editor/obj_info.h"
#include "platform/scene/registry.h"

namespace bm {

BM_REGISTER(editor_constructor) {
  RegisterEnum<SoundType>("SoundType", {{"create", SoundType::create},
                                        {"delete", SoundType::delete_},
                                        {"click", SoundType::click},
                                        {"allert", SoundType::allert}});
  RegisterComponent<constructor>("constructor")
      .Field("state", &constructor::state)
      .Field("obj_select_button_template", &constructor::obj_select_button_template)
      .Field("fog_color_day", &constructor::fog_color_day)
      .Field("fog_color_night", &constructor::fog_color_night)
      .Field("fog_density_day", &constructor::fog_density_day)
      .Field("fog_density_night", &constructor::fog_density_night)
      .Operation("OpenCategory", &constructor::OpenCategory)
      .Operation("OnCategory", &constructor::OnCategory)
      .Operation("SelectObj", &constructor::SelectObj)
      .Operation("UnlockHiddenObject", &constructor::UnlockHiddenObject)
      .Operation("ShowHiddenObject", &constructor::ShowHiddenObject)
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
      .Operation("RateCancel", &constructor::RateCancel)
      // placement
      .Field("anhors_layer", &constructor::anhors_layer)
      .Field("allow_preview_material", &constructor::allow_preview_material)
      .Field("disallow_preview_material", &constructor::disallow_preview_material)
      .Field("standard_color", &constructor::standard_color)
      .Operation("CreateObjectHelper", &constructor::CreateObjectHelper)
      .Operation("CanselCreateObject", &constructor::CanselCreateObject)
      .Operation("RotatePreview", &constructor::RotatePreview)
      // creations, delete and focus modes
      .Field("creation_template", &constructor::creation_template)
      .Field("creature_preview_template", &constructor::creature_preview_template)
      .Field("creation_button_template", &constructor::creation_button_template)
      .Operation("CreateNewCreationOpen", &constructor::CreateNewCreationOpen)
      .Operation("MoveCreaturePreviewUp", &constructor::MoveCreaturePreviewUp)
      .Operation("MoveCreaturePreviewDown", &constructor::MoveCreaturePreviewDown)
      .Operation("NewCreationStatic", &constructor::NewCreationStatic)
      .Operation("CreateNewCreationCreate", &constructor::CreateNewCreationCreate)
      .Operation("CreateNewCteationClose", &constructor::CreateNewCteationClose)
      .Operation("RemoveCreationOk", &constructor::RemoveCreationOk)
      .Operation("RemoveCreationCansel", &constructor::RemoveCreationCansel)
      .Operation("EditCreation", &constructor::EditCreation)
      .Operation("CanselSelectCreationForEdit", &constructor::CanselSelectCreationForEdit)
      .Operation("CanselSelectCreation", &constructor::CanselSelectCreation)
      .Operation("ControlCreation", &constructor::ControlCreation)
      .Operation("InitCreation", &constructor::InitCreation)
      .Operation("GoToCustomControlsSetup", &constructor::GoToCustomControlsSetup)
      .Operation("CloseCustomControlsSetup", &constructor::CloseCustomControlsSetup)
      .Operation("GoToButtonCreation", &constructor::GoToButtonCreation)
      .Operation("GoToSwitchCreation", &constructor::GoToSwitchCreation)
      .Operation("GoToHorizontalSliderCreation", &constructor::GoToHorizontalSliderCreation)
      .Operation("GoToVerticalSliderCreation", &constructor::GoToVerticalSliderCreation)
      .Operation("CustomControlCreateButtonPosEnd", &constructor::CustomControlCreateButtonPosEnd)
      .Operation("CustomControlCreateButtonObjsEnd", &constructor::CustomControlCreateButtonObjsEnd)
      .Operation("CustomControlCreateButtonObjsDirsEnd", &constructor::CustomControlCreateButtonObjsDirsEnd)
      .Operation("CloseButtonCreation", &constructor::CloseButtonCreation)
      .Operation("CamLockButton", &constructor::CamLockButton)
      .Operation("LeaveCreation", &constructor::LeaveCreation)

      .Operation("ExitFromBuilding", &constructor::ExitFromBuilding)
      .Operation("GoToDeleteMode", &constructor::GoToDeleteMode)
      .Operation("DeleteSelected", &constructor::DeleteSelected)
      .Operation("DeleteAll", &constructor::DeleteAll)
      .Operation("DeleteAllOk", &constructor::DeleteAllOk)
      .Operation("DeleteAllCansel", &constructor::DeleteAllCansel)
      .Operation("CloseDeleteMode", &constructor::CloseDeleteMode)
      .Operation("OpenFocusGUI", &constructor::OpenFocusGUI)
      .Operation("ResetFocus", &constructor::ResetFocus)
      .Operation("CloseFocusGUI", &constructor::CloseFocusGUI)
      // paint
      .Field("color_paint_color", &constructor::color_paint_color)
      .Field("used_color_button_template", &constructor::used_color_button_template)
      .Operation("OpenColorPaint", &constructor::OpenColorPaint)
      .Operation("CloseColorPaint", &constructor::CloseColorPaint)
      .Operation("ColorPaintColorR", &constructor::ColorPaintColorR)
      .Operation("ColorPaintSliderG", &constructor::ColorPaintSliderG)
      .Operation("ColorPaintSliderB", &constructor::ColorPaintSliderB)
      .Operation("ColorPaintBrightness", &constructor::ColorPaintBrightness)
      .Operation("PickColor", &constructor::PickColor)
      .Operation("OpenClosePallete", &constructor::OpenClosePallete)
      // library and worlds
      .Field("load_creation_button", &constructor::load_creation_button)
      .Field("load_world_button", &constructor::load_world_button_template)
      .Operation("SaveConstruction", &constructor::SaveConstruction)
      .Operation("SaveNameInput", &constructor::SaveNameInput)
      .Operation("SaveConstructionOk", &constructor::SaveConstructionOk)
      .Operation("SaveResaveExistName", &constructor::SaveResaveExistName)
      .Operation("SaveConstructionCansel", &constructor::SaveConstructionCansel)
      .Operation("AutosaveHelper", &constructor::AutosaveHelper)
      .Operation("LoadConstructions", &constructor::LoadConstructions)
      .Operation("LoadNoSavesOk", &constructor::LoadNoSavesOk)
      .Operation("CloseLoadConstruction", &constructor::CloseLoadConstruction)
      .Operation("SaveWorldOpenInput", &constructor::SaveWorldOpenInput)
      .Operation("SaveWorldInput", &constructor::SaveWorldInput)
      .Operation("SaveWorldHelper", &constructor::SaveWorldHelper)
      .Operation("SaveWorldAllreadySave", &constructor::SaveWorldAllreadySave)
      .Operation("SaveWorldClose", &constructor::SaveWorldClose)
      .Operation("LoadWorldOpenList", &constructor::LoadWorldOpenList)
      .Operation("CloseLoadWorld", &constructor::CloseLoadWorld);
  RegisterComponent<obj_info>("obj_info")
      .Field("hiden", &obj_info::hiden)
      .Field("name_index", &obj_info::name_index)
      .Field("category_index", &obj_info::category_index)
      .Field("user_id", &obj_info::user_id)
      .Field("obj_color", &obj_info::obj_color)
      .Field("deletable", &obj_info::deletable)
      .Field("colorable", &obj_info::colorable)
      .Field("corectable", &obj_info::corectable);
  RegisterComponent<obj_id>("obj_id").Field("id", &obj_id::id).Operation("SetID", &obj_id::SetID);
  RegisterComponent<audio_man>("audio_man")
      .Field("create_sound", &audio_man::create_sound)
      .Field("delete_sound", &audio_man::delete_sound)
      .Field("click_sound", &audio_man::click_sound)
      .Field("allert_sound", &audio_man::allert_sound)
      .Field("treck", &audio_man::treck)
      .Field("music_volume", &audio_man::music_volume)
      .Operation("OnOffMusic", &audio_man::OnOffMusic)
      .Operation("PlaySound", &audio_man::PlaySound);
  RegisterComponent<fps_counter>("fps_counter").Field("updateInterval", &fps_counter::updateInterval);
}

}  // namespace bm
