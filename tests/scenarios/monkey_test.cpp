// A player who presses everything: seeded random taps, drags, clicks, wheel turns and keys over the
// whole window for thousands of frames. The game must neither crash nor end up in a mode it does not
// know, and the files it writes must stay readable.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "editor/constructor.h"
#include "frontend/lobby.h"
#include "model/creation.h"
#include "platform/app/screen.h"
#include "platform/app/system.h"
#include "platform/io/files.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"
#include "storage/stream.h"

namespace fs = std::filesystem;

namespace bm {
namespace {

const std::set<std::string> kModes = {"wait",
                                      "building",
                                      "modify_preview",
                                      "deleting",
                                      "focus",
                                      "color_paint",
                                      "create_new_creation",
                                      "create_pc_button_input",
                                      "create_button_pos",
                                      "create_button_objs",
                                      "change_directions",
                                      "correcting_select_obj",
                                      "correction_move"};

void Monkey(bool touch, unsigned seed) {
  int opened = 0;
  OpenUrlHook() = [&](const std::string&) { return ++opened, true; };
  ClipboardHook() = [](const std::string&) { return true; };
  GameHarness::Options o;
  o.touch = touch;
  GameHarness g(o);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> x(0, static_cast<float>(Screen::width)),
      y(0, static_cast<float>(Screen::height));
  InputScript& in = g.input();
  std::set<std::string> visited;
  int left = 0;
  for (int step = 0; step < 1500; ++step) {
    int f = in.frame();
    Vec2 p{x(rng), y(rng)};
    switch (rng() % 8) {
      case 0:
      case 1:
      case 2:
        if (touch) in.Tap(f, p);
        else in.Click(f, p);
        break;
      case 3: in.Drag(f, 0, p, {x(rng), y(rng)}, 3); break;
      case 4: in.MouseMove(f, p).MouseDown(f, 1).MouseMove(f + 1, {x(rng), y(rng)}).MouseUp(f + 2, 1); break;
      case 5: in.Wheel(f, static_cast<float>(static_cast<int>(rng() % 7) - 3)); break;
      case 6:
        in.TouchBegin(f, 0, p).TouchBegin(f, 1, {x(rng), y(rng)}).TouchEnd(f + 2, 0, p).TouchEnd(f + 2, 1, p);
        break;
      default: in.Text(f, "ab\b").KeyPress(f, rng() % 2 ? KeyCode::W : KeyCode::Escape); break;
    }
    g.Frames(rng() % 4 + 3);
    // The main menu is a way out of the game scene; the player comes back through Play.
    if (!g.scene().FindObjectOfType<constructor>(true)) {
      if (auto* l = g.scene().FindObjectOfType<lobby>(true)) l->AcceptPP();
      ASSERT_TRUE(g.Press("lobby/main/play")) << "step " << step << ": neither the game nor the main menu";
      g.Frames(3);
      ++left;
    }
    ASSERT_TRUE(kModes.count(g.mode())) << "step " << step << ": mode " << g.mode();
    visited.insert(g.mode());
    if (::testing::Test::HasFatalFailure()) return;
  }
  // It got around: out of the creations screen and into the editor's tools.
  EXPECT_GE(visited.size(), 3u);
  size_t blocks = 0;
  for (creation* cr : g.scene().FindObjectsOfType<creation>()) blocks += cr->record().blocks.size();
  std::printf("monkey: modes %zu, blocks %zu, links opened %d, left for the main menu %d\n", visited.size(), blocks,
              opened, left);
  // Whatever was saved on the way reads back.
  std::error_code ec;
  for (auto& folder : {g.ctl().save_folder_name, g.ctl().save_world_folder_name})
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      auto ext = it->path().extension();
      if (ext != ".qm2" && ext != ".qmw2") continue;
      auto bytes = io::ReadFile(it->path());
      ASSERT_TRUE(bytes);
      if (ext == ".qm2") EXPECT_TRUE(ReadConstructionSave(*bytes)) << it->path();
      else EXPECT_TRUE(ReadWorld(*bytes)) << it->path();
    }
  OpenUrlHook() = nullptr;
  ClipboardHook() = nullptr;
}

TEST(Monkey, MouseEverywhere) { Monkey(false, 1234); }
TEST(Monkey, FingersEverywhere) { Monkey(true, 99); }

}  // namespace
}  // namespace bm
