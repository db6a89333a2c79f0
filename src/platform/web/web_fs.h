#pragma once
// The browser's data folder: a folder of the page's file system kept on IndexedDB. The page mounts and
// loads it before the game starts (web/loader.js); the game writes it back after every file it saves,
// every few seconds and when the page is hidden.

namespace bm::web {

inline constexpr const char* kDataFolder = "/data";

/// Writes the data folder back to IndexedDB after each atomic file write, and when the page is hidden.
void KeepDataFolder();

/// Asks for the data folder to be written back soon (several asks in one turn of the page make one).
void FlushDataFolderSoon();

/// Opens web addresses in the page's browser (web_system.cpp).
void UsePageServices();

}  // namespace bm::web
