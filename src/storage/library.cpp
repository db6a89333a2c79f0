/*
 * Turns the sub-folders of a library into rows and deletes the folder behind a row. The file
 * system calls report through error codes, so a library that cannot be opened gives an empty list.
 * Deletion checks the row's folder against the library again before it removes anything.
 */
#include "storage/library.h"

#include "platform/io/files.h"
#include "platform/io/log.h"

namespace bm {

namespace fs = std::filesystem;

std::vector<LibraryRow> ListLibrary(const fs::path& library, std::string_view extension) {
  std::vector<LibraryRow> rows;
  std::error_code ec;
  for (fs::directory_iterator it(library, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (!it->is_directory(entry_ec) || it->is_symlink(entry_ec)) continue;
    LibraryRow row;
    row.folder = it->path();
    // An error in here ends the scan of this folder alone; its row is still added with what was
    // found so far.
    for (fs::directory_iterator file(row.folder, entry_ec); !entry_ec && file != end; file.increment(entry_ec)) {
      std::error_code file_ec;
      if (!file->is_regular_file(file_ec)) continue;
      const fs::path& p = file->path();
      if (p.extension() == extension) {
        // If several files match, the last one listed wins, and the name is taken with it so the
        // two stay a pair.
        row.record = p;
        row.name = p.stem().string();
      } else if (p.extension() == ".jpg") {
        row.picture = p;
      }
    }
    row.shown_name = io::SafeName(row.name, row.name.size());
    rows.push_back(std::move(row));
  }
  return rows;
}

bool DeleteLibraryRow(const fs::path& library, const LibraryRow& row) {
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(row.folder, ec);
  fs::path root = fs::weakly_canonical(library, ec);
  if (ec || folder.parent_path() != root || fs::is_symlink(row.folder, ec)) {
    Log("not deleting " + row.folder.string() + ": not a save folder of " + library.string());
    return false;
  }
  // The files first, then the folder: nothing below it is followed.
  std::vector<fs::path> files;
  // Paths are gathered before any removal, so the iterator never walks a folder that is changing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) files.push_back(it->path());
  for (auto p = files.rbegin(); p != files.rend(); ++p) {
    std::error_code file_ec;
    // Removes one file or one empty directory; a sub-folder with contents stays, and the folder's
    // own removal below then fails.
    fs::remove(*p, file_ec);
    if (file_ec) Log("cannot delete " + p->string() + ": " + file_ec.message());
  }
  fs::remove(folder, ec);
  if (ec) {
    Log("cannot delete " + folder.string() + ": " + ec.message());
    return false;
  }
  return true;
}

}  // namespace bm
