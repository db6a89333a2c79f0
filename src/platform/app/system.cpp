/*
 * Opens web addresses and keeps the clipboard text, handing either job to a hook when one is
 * installed.
 */
#include "platform/app/system.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/io/log.h"

extern char** environ;

namespace bm {

namespace {
std::string& Clipboard() {
  static std::string text;
  return text;
}
}  // namespace

std::function<bool(const std::string&)>& ClipboardHook() {
  static std::function<bool(const std::string&)> hook;
  return hook;
}

std::function<bool(const std::string&)>& OpenUrlHook() {
  static std::function<bool(const std::string&)> hook;
  return hook;
}

bool OpenUrl(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
    Log("not opening " + url + ": only web addresses are opened");
    return false;
  }
  if (OpenUrlHook()) return OpenUrlHook()(url);
  // The address is one argument of xdg-open; no shell sees it.
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log("cannot open " + url + ": no browser launcher (xdg-open)");
    return false;
  }
  // A child that has exited stays a zombie until it is waited for. Waiting on a detached thread
  // keeps the caller from blocking until the launcher ends.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);  // reap the launcher
  }).detach();
  return true;
}

bool CopyToClipboard(const std::string& text) {
  // Stored even when a hook is set, so ClipboardText returns the last text copied through here,
  // whatever the hook reports.
  Clipboard() = text;
  if (ClipboardHook()) return ClipboardHook()(text);
  return true;
}

std::string ClipboardText() { return Clipboard(); }

}  // namespace bm
