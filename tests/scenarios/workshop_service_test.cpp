// The workshop in the real game scene: the controller object carries the workshop service, which with no
// address configured talks to the workshop the game serves itself.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "editor/constructor.h"
#include "model/creation.h"
#include "platform/scene/object.h"
#include "scenarios/harness.h"
#include "server/workshop_fixture.h"
#include "storage/cloud_save.h"
#include "workshop/database.h"

namespace bm {
namespace {

TEST(Workshop, APublishedCreationIsListedByTheGamesOwnWorkshop) {
  GameHarness game;
  database* db = game.ctl().object()->GetComponent<database>();
  ASSERT_NE(db, nullptr);
  auto* record = game.ctl().object()->GetComponent<cloud_save>();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(db->user_id, record->user_id());
  EXPECT_EQ(db->address().rfind("http://127.0.0.1:", 0), 0u) << db->address();

  auto tower = ReadConstructionSave(test::ConstructionBytes(20, db->user_id, "Tower")).record;
  db->SendCreationToBase(*tower, "Ann", "Tower", Image(640, 360));
  auto wait = [&](auto done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      game.Frames(1);
    }
    return done();
  };
  // The list is fetched once per run: open it only after the publication has reached the server.
  ASSERT_TRUE(wait([&] {
    httplib::Client c(db->address());
    auto r = c.Get("/v1/db/constructions_users");
    return r && r->body.find("\"Tower\"") != std::string::npos;
  }));
  db->GetDataBaseCreations();
  ASSERT_TRUE(wait([&] {
    for (const auto& c : *db->creationInfos_list)
      if (c.name == "Tower" && c.creator_name == "Ann" && c.rating == 1) return true;
    return false;
  }));
}

}  // namespace
}  // namespace bm
