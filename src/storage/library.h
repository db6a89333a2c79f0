#pragma once
// The folders of saved constructions and worlds as the load lists show them: one row per sub-folder,
// carrying the paths it was listed from, so that loading and deleting a row act on exactly those files
// (two folders may hold files of one name).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

struct LibraryRow {
  std::filesystem::path folder;   ///< the sub-folder of the library this row stands for
  std::filesystem::path record;   ///< its record file (the extension exactly as asked), empty if none
  std::filesystem::path picture;  ///< its screenshot (".jpg"), empty if none
  std::string name;               ///< the record's file name without the extension, "" if none
  std::string shown_name;         ///< the name as a row shows it: without control bytes
};

/// The rows of `library` ("saves" or "worlds"), in the order the file system lists the sub-folders.
/// A folder without a record file is still a row, without a name. `extension` is ".qm2" or ".qmw2".
std::vector<LibraryRow> ListLibrary(const std::filesystem::path& library, std::string_view extension);

/// Deletes a row's save: every file in the folder it was listed from, then the folder. Refuses (and
/// logs) a folder that is not directly inside `library`, or is a link. True if the folder is gone.
bool DeleteLibraryRow(const std::filesystem::path& library, const LibraryRow& row);

}  // namespace bm
