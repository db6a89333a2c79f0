#pragma once
// The stored-settings store: integer, float and string values by key, kept in memory and written to
// one file in the data folder ("settings.json") by atomic replace when flushed.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace bm {

class Settings {
 public:
  /// The game's store, in the data folder (loaded on first use).
  static Settings& Get();

  explicit Settings(std::filesystem::path file);

  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  /// Writes the file if anything changed. Returns false (and logs) when the write failed.
  bool Save();
  /// Reads the file again, dropping unsaved changes. An unreadable file is kept aside and the store
  /// starts empty.
  void Reload();
  const std::filesystem::path& file() const { return file_; }

  /// Tests: forget the game's store so the next Get() reads the data folder again.
  static void ResetForTests();

 private:
  using Value = std::variant<int, float, std::string>;
  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace bm
