// Links handed to the game: the command line's, and those of later starts, which find the running game
// through a Unix socket in the data folder ("link.sock") and give it their link instead of opening a
// second game. A listener thread takes them; the game thread collects them from the inbox.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/app/launcher.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/scene/registry.h"
#include "workshop/dlink_manager.h"

namespace bm {

namespace {

constexpr size_t kMaxLinkBytes = 2048;

struct Inbox {
  std::mutex mutex;
  std::vector<std::string> links;
};

Inbox& TheInbox() {
  static Inbox inbox;
  return inbox;
}

struct Listener {
  std::mutex mutex;
  int fd = -1;
  std::string path;
  std::thread thread;
  std::atomic<bool> stop{false};
};

Listener& TheListener() {
  static Listener l;
  return l;
}

std::string SocketPath(const std::string& data_folder) {
  return (std::filesystem::path(data_folder) / "link.sock").string();
}

bool SocketAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// One link of printable ASCII; anything else is dropped.
bool PlainLink(const std::string& link) {
  if (link.empty() || link.size() > kMaxLinkBytes) return false;
  for (unsigned char c : link)
    if (c <= 32 || c >= 127) return false;
  return true;
}

void Serve(Listener& l, int fd) {
  while (!l.stop) {
    int client = accept(fd, nullptr, nullptr);
    if (client < 0) {
      if (errno == EINTR) continue;
      break;  // the socket was shut down
    }
    timeval tv{2, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string link;
    char buf[512];
    ssize_t n;
    while (link.size() <= kMaxLinkBytes && (n = read(client, buf, sizeof buf)) > 0) link.append(buf, size_t(n));
    close(client);
    while (!link.empty() && (link.back() == '\n' || link.back() == '\r')) link.pop_back();
    if (PlainLink(link)) PostLaunchLink(link);
    else Log("link inbox: a handed-over link was not a plain address; ignored");
  }
}

}  // namespace

void PostLaunchLink(const std::string& link) {
  Inbox& in = TheInbox();
  std::lock_guard lock(in.mutex);
  in.links.push_back(link);
}

std::vector<std::string> TakeLaunchLinks() {
  Inbox& in = TheInbox();
  std::lock_guard lock(in.mutex);
  return std::exchange(in.links, {});
}

bool HandOverToRunningGame(const std::string& data_folder, const std::string& link) {
  sockaddr_un addr;
  if (!PlainLink(link) || !SocketAddress(SocketPath(data_folder), addr)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool handed = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (handed) {
    std::string line = link + "\n";
    handed = write(fd, line.data(), line.size()) == ssize_t(line.size());
  }
  close(fd);
  return handed;
}

bool ListenForLinks(const std::string& data_folder) {
  Listener& l = TheListener();
  std::lock_guard lock(l.mutex);
  if (l.fd >= 0) return true;
  const std::string path = SocketPath(data_folder);
  sockaddr_un addr;
  if (!SocketAddress(path, addr)) {
    Log("link inbox: the data folder's path is too long for its socket; links of later starts open new "
        "games");
    return false;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == EADDRINUSE) {
    // A socket file left behind by a game that is gone answers no connection: it is taken over. One
    // that answers belongs to a running game, which keeps it.
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool alive = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (probe >= 0) close(probe);
    if (alive) {
      close(fd);
      Log("link inbox: another game is running from this data folder");
      return false;
    }
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd);
      return false;
    }
  }
  if (listen(fd, 4) != 0) {
    close(fd);
    return false;
  }
  l.fd = fd;
  l.path = path;
  l.stop = false;
  l.thread = std::thread([&l, fd] { Serve(l, fd); });
  return true;
}

void StopListeningForLinks() {
  Listener& l = TheListener();
  std::lock_guard lock(l.mutex);
  if (l.fd < 0) return;
  l.stop = true;
  shutdown(l.fd, SHUT_RDWR);
  if (l.thread.joinable()) l.thread.join();
  close(l.fd);
  unlink(l.path.c_str());
  l.fd = -1;
}

BM_REGISTER(workshop_link_inbox) {
  // Only a windowed game takes links from later starts; headless runs are tools and tests.
  LaunchHooks().push_back([](const LaunchOptions& o) {
    if (!o.headless && ListenForLinks(io::DataFolder().string())) std::atexit(StopListeningForLinks);
  });
}

}  // namespace bm
