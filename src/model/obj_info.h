#pragma once
// The two components every block carries for the editor: its catalogue data and colour (obj_info) and
// its identity within its creation (obj_id).

#include <memory>
#include <string>

#include "platform/render/texture.h"
#include "platform/scene/component.h"

namespace bm {

class obj_info : public Component {
 public:
  bool hiden = false;
  std::shared_ptr<Texture> ico;  ///< catalogue icon, rendered from the template at start
  int name_index = 0;
  int category_index = 0;
  std::string user_id;
  Color obj_color{1, 1, 1, 1};
  bool deletable = true;
  bool colorable = true;
  bool corectable = true;
};

class obj_id : public Component {
 public:
  std::string id;

  /// Gives the block its identity: `i` itself, or a new one unused in the scene when `i` is empty.
  void SetID(const std::string& i);
  /// A new random 10-character identity.
  static std::string GenerateID();
  /// True if an active block of the scene already has this identity.
  bool CheckID(const std::string& candidate) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  // Identities of the enabled blocks, kept per scene so that CheckID does not walk the scene.
  void Register();
  void Unregister();
  std::string registered_;
  bool is_registered_ = false;
};

}  // namespace bm
