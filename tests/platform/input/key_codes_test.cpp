/*
 * Pins the key-code table to the numbers that saved constructions hold. The fixed list is walked
 * both ways, name to code and code to name. The later tests cover what a list of samples cannot:
 * names that share a code, numbers that belong to no key, and the order and size of the scan list.
 * The tests share only that constant list, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/input/input.h"

namespace bm {
namespace {

struct NamedCode {
  const char* name;
  int code;
};

// Numbers stored in saved constructions; a wrong one silently rebinds players' controls.
constexpr NamedCode kFixedCodes[] = {
    {"None", 0},
    {"Backspace", 8},
    {"Tab", 9},
    {"Clear", 12},
    {"Return", 13},
    {"Pause", 19},
    {"Escape", 27},
    {"Space", 32},
    {"Exclaim", 33},
    {"Slash", 47},
    {"Alpha0", 48},
    {"Alpha9", 57},
    {"At", 64},
    {"LeftBracket", 91},
    {"BackQuote", 96},
    {"A", 97},
    {"Z", 122},
    {"Tilde", 126},
    {"Delete", 127},
    {"Keypad0", 256},
    {"Keypad9", 265},
    {"KeypadPeriod", 266},
    {"KeypadEnter", 271},
    {"KeypadEquals", 272},
    {"UpArrow", 273},
    {"PageDown", 281},
    {"F1", 282},
    {"F15", 296},
    {"Numlock", 300},
    {"LeftShift", 304},
    {"LeftAlt", 308},
    {"RightMeta", 309},
    {"LeftMeta", 310},
    {"LeftWindows", 311},
    {"AltGr", 313},
    {"Help", 315},
    {"Menu", 319},
    {"Mouse0", 323},
    {"Mouse6", 329},
    {"JoystickButton0", 330},
    {"JoystickButton19", 349},
    {"Joystick1Button0", 350},
    {"Joystick3Button7", 397},
    {"Joystick8Button19", 509},
};

TEST(KeyCodeTable, NamesAndNumbersMatchTheSavedTable) {
  for (const NamedCode& c : kFixedCodes) {
    SCOPED_TRACE(c.name);
    // Starts at zero, which is None, so a lookup that returned true without writing its result
    // would fail the comparison for every row but the first.
    KeyCode parsed{};
    ASSERT_TRUE(KeyCodeFromName(c.name, parsed));
    EXPECT_EQ(static_cast<int>(parsed), c.code);
    EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(c.code)), c.name);
    EXPECT_TRUE(IsKeyCode(c.code));
  }
  EXPECT_EQ(static_cast<int>(KeyCode::Escape), 27);
  EXPECT_EQ(static_cast<int>(KeyCode::A), 97);
  EXPECT_EQ(static_cast<int>(KeyCode::F1), 282);
  EXPECT_EQ(static_cast<int>(KeyCode::Keypad0), 256);
  EXPECT_EQ(static_cast<int>(KeyCode::LeftShift), 304);
  EXPECT_EQ(static_cast<int>(KeyCode::Mouse0), 323);
  // Joysticks count from 1 and buttons from 0, with twenty codes to a joystick starting at 350:
  // joystick 3, button 7 is 350 + 2 * 20 + 7 = 397, the same as the Joystick3Button7 row.
  EXPECT_EQ(JoystickButton(3, 7), static_cast<KeyCode>(397));
}

TEST(KeyCodeTable, SharedNumbersAndGaps) {
  for (const char* alias : {"RightCommand", "RightApple"}) {
    KeyCode k{};
    ASSERT_TRUE(KeyCodeFromName(alias, k));
    EXPECT_EQ(k, KeyCode::RightMeta);
  }
  KeyCode k{};
  ASSERT_TRUE(KeyCodeFromName("LeftApple", k));
  EXPECT_EQ(k, KeyCode::LeftMeta);
  // Several names share this code but the reverse lookup can return only one, so RightMeta comes
  // back whichever alias was used.
  EXPECT_EQ(KeyCodeName(KeyCode::RightCommand), "RightMeta");

  // Numbers between the table's ranges are not keys.
  for (int gap : {1, 7, 10, 14, 65, 90, 128, 255, 297, 299, 314, 320, 322, 510, -1}) {
    SCOPED_TRACE(gap);
    EXPECT_FALSE(IsKeyCode(gap));
    EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(gap)), "");
  }
  EXPECT_FALSE(KeyCodeFromName("a", k));  // names are case-sensitive: the key is "A"
  EXPECT_FALSE(KeyCodeFromName("", k));
}

TEST(KeyCodeTable, ScanOrderIsAscendingDistinctAndComplete) {
  auto codes = AllKeyCodes();
  ASSERT_FALSE(codes.empty());
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  // adjacent_find compares only neighbours, which is enough to rule out duplicates once the list
  // is known to be sorted.
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
  EXPECT_EQ(codes.front(), KeyCode::Backspace);  // None is not a key to scan
  EXPECT_EQ(codes.back(), JoystickButton(8, 19));
  // 328 names, of which None and four aliases of the Meta keys add no code.
  EXPECT_EQ(codes.size(), 323u);
  for (KeyCode c : codes) EXPECT_FALSE(KeyCodeName(c).empty()) << static_cast<int>(c);
}

}  // namespace
}  // namespace bm
