#pragma once
// The records of a construction, a world and the player, as they are held in memory and written to
// files. They are plain public-field structs; where the game shares an object (a block owner's id
// string used by many blocks, a control record shared with its live control, one construction in two
// world entries) the sharing is a shared_ptr, so that the stream writes a shared thing once and the
// reader gives it back shared.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input/input.h"  // KeyCode: the saved files store its numbers
#include "platform/scene/math.h"

namespace bm {

/// A string that can be absent, which differs from empty. Copies share the one string object, as the
/// saved files do: two fields holding copies of one NString are written once and read back shared.
class NString {
 public:
  NString() = default;
  NString(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  NString(const char* text) : NString(std::string(text)) {}
  NString(std::string_view text) : NString(std::string(text)) {}
  /// The string that is this very object (null gives an absent string).
  static NString Shared(std::shared_ptr<const std::string> object) {
    NString s;
    s.text_ = std::move(object);
    return s;
  }

  bool is_null() const { return text_ == nullptr; }
  /// The text; "" when absent.
  const std::string& str() const;
  /// The shared string object (null when absent); its address is the string's identity.
  const std::shared_ptr<const std::string>& object() const { return text_; }
  bool SameObject(const NString& other) const { return text_ == other.text_; }

  /// Equal text, or both absent.
  bool operator==(const NString& other) const;
  /// Absent never equals any text.
  bool operator==(std::string_view text) const { return text_ && *text_ == text; }
  bool operator==(const char* text) const { return *this == std::string_view(text); }
  bool operator==(const std::string& text) const { return *this == std::string_view(text); }

 private:
  std::shared_ptr<const std::string> text_;
};

/// An ordered list of shared records with the bookkeeping the files keep: the capacity of its backing
/// array (grown 0, 4, 8, 16 ... by Add, or given up front) and its change counter. Elements may be null
/// only if a file said so; the game never stores a null element.
template <class T>
struct List {
  std::vector<std::shared_ptr<T>> items;
  std::int32_t capacity = 0;
  std::int32_t version = 0;

  List() = default;
  /// A list with room for `initial_capacity` elements.
  static List WithCapacity(std::int32_t initial_capacity) {
    List list;
    list.capacity = initial_capacity < 0 ? 0 : initial_capacity;
    return list;
  }

  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  const std::shared_ptr<T>& operator[](std::size_t i) const { return items[i]; }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }

  void Add(std::shared_ptr<T> item) {
    Reserve(items.size() + 1);
    items.push_back(std::move(item));
    ++version;
  }
  void Insert(std::size_t index, std::shared_ptr<T> item) {
    Reserve(items.size() + 1);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    ++version;
  }
  void RemoveAt(std::size_t index) {
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    ++version;
  }
  /// Removes the first element that is `item` (the same object); false if there is none.
  bool Remove(const std::shared_ptr<T>& item) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i] == item) {
        RemoveAt(i);
        return true;
      }
    }
    return false;
  }
  /// Empties the list; the capacity stays.
  void Clear() {
    items.clear();
    ++version;
  }

 private:
  void Reserve(std::size_t needed) {
    if (needed <= static_cast<std::size_t>(capacity)) return;
    std::size_t grown = capacity == 0 ? 4 : static_cast<std::size_t>(capacity) * 2;
    if (grown < needed) grown = needed;
    if (grown > 0x7FEFFFFF) grown = needed;
    capacity = static_cast<std::int32_t>(grown);
  }
};

/// Paint colour of a block. `a` is always 1.
struct ObjectColor {
  float r = 0, g = 0, b = 0, a = 1;
  ObjectColor() = default;
  /// Sets r, g and b; the alpha passed in is not stored (`a` stays 1).
  ObjectColor(float r_, float g_, float b_, float /*alpha*/) : r(r_), g(g_), b(b_) {}
};

/// Pose of a block: position and scale relative to its creation, rotation (x, y, z, w) in world space.
struct TRS {
  float xp = 0, yp = 0, zp = 0;
  float xa = 0, ya = 0, za = 0, wa = 0;
  float xs = 0, ys = 0, zs = 0;
  TRS() = default;
  /// Captures a block's transform: local position, world rotation, local scale.
  TRS(Vec3 local_position, Quat world_rotation, Vec3 local_scale)
      : xp(local_position.x),
        yp(local_position.y),
        zp(local_position.z),
        xa(world_rotation.x),
        ya(world_rotation.y),
        za(world_rotation.z),
        wa(world_rotation.w),
        xs(local_scale.x),
        ys(local_scale.y),
        zs(local_scale.z) {}
  Vec3 position() const { return {xp, yp, zp}; }
  Quat rotation() const { return {xa, ya, za, wa}; }
  Vec3 scale() const { return {xs, ys, zs}; }
};

/// One placed block.
struct ConstructionBlock {
  NString name;     ///< catalogue name
  NString user_id;  ///< 20-character id of the player who placed it
  NString id;       ///< the block's 10-character identity
  std::shared_ptr<ObjectColor> color;
  std::shared_ptr<TRS> trs;

  ConstructionBlock() = default;
  /// A captured block (the editor fills the values from the placed block).
  ConstructionBlock(NString name_, NString user_id_, NString id_, std::shared_ptr<ObjectColor> color_,
                    std::shared_ptr<TRS> trs_)
      : name(std::move(name_)),
        user_id(std::move(user_id_)),
        id(std::move(id_)),
        color(std::move(color_)),
        trs(std::move(trs_)) {}
};

/// One block a control drives.
struct CustomButtonTarget {
  NString obj_id;              ///< `id` of the driven block
  std::int32_t direction = 0;  ///< +1 or -1 (new targets get +1)
};

/// One custom control.
struct CustomButtonData {
  List<CustomButtonTarget> targets;
  float pos_x = 0, pos_y = 0;
  std::int32_t ico_index = 0;
  bool is_swith = false;
  bool is_on = false;
  KeyCode keyboard_button = KeyCode::None;
  bool is_sensor = false;
  NString sensor_obj_id;
  bool is_slider = false;
  bool slider_vertical = false;
};

/// One construction.
struct ConstructionSave {
  bool is_static = false;
  NString name;
  List<ConstructionBlock> blocks;
  List<CustomButtonData> custom_buttons;
};

/// One creation of a saved world: where its root stood and its construction.
struct WorldCreation {
  float x_pos = 0, y_pos = 0, z_pos = 0;
  std::shared_ptr<ConstructionSave> construction;
};

/// Makes the ids of a construction one string object per text, as the game's own records hold them:
/// the owner id of every block placed by one player, and each block's id with the control targets and
/// sensors that name it (matched by text). Call it on a record captured anew from live blocks, before
/// writing, so that the stream holds each such string once and refers to it after. Block names and
/// other texts keep their own objects.
void ShareIds(ConstructionSave& record);

/// The blocks of a construction whose catalogue name `is_known` does not know: how many, and a
/// summary for the log ("3 of 50 blocks: wheel ×2, lamp ×1").
struct UnknownBlocks {
  std::size_t count = 0;
  std::string summary;
};
UnknownBlocks FindUnknownBlocks(const ConstructionSave& record,
                                const std::function<bool(std::string_view name)>& is_known);

/// A saved world.
struct World {
  List<WorldCreation> w_creation;
};

/// The player's vote on a workshop construction.
struct Vote {
  NString id;             ///< workshop id of the construction
  std::int32_t vote = 0;  ///< +1 or -1
  Vote() = default;
  Vote(NString id_, std::int32_t vote_) : id(std::move(id_)), vote(vote_) {}
};

/// The player's record.
struct GameDataSave {
  NString user_id;
  List<Vote> votes;
};

}  // namespace bm
