#pragma once
// What the game asks of the operating system: opening a web address in the browser, the clipboard
// (the desktop's stand-in for a share sheet).

#include <functional>
#include <string>

namespace bm {

/// Opens an http(s) address in the system browser (xdg-open, started without a shell). Other schemes
/// are refused. Returns false (and logs) on failure.
bool OpenUrl(const std::string& url);
/// Puts text on the clipboard. The windowed build sets the hook; without one the text is kept in
/// memory (ClipboardText) so that headless runs and tests see it.
bool CopyToClipboard(const std::string& text);
std::string ClipboardText();
std::function<bool(const std::string&)>& ClipboardHook();
/// Tests: replace the browser launcher (receives the address).
std::function<bool(const std::string&)>& OpenUrlHook();

}  // namespace bm
