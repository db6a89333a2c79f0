// brickmoor-workshop: runs the workshop server until it is stopped (SIGINT / SIGTERM).

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "workshop_server.h"

namespace {

// The defaults quoted here are plain text: those for port and database are set at the top of main,
// the others come from ServerOptions, so a change there needs one here.
const char* kUsage =
    "usage: brickmoor-workshop [options]\n"
    "  --host ADDRESS        address to listen on (default 127.0.0.1)\n"
    "  --port N              port to listen on (default 8080; 0 picks a free one)\n"
    "  --database WHERE      a SQLite file (default workshop.sqlite) or postgresql://user@host/db\n"
    "  --threads N           request threads and PostgreSQL connections (default 8)\n"
    "  --link-base URL       base of the short links it hands out (default: its own address)\n"
    "  --rate N              requests per second allowed per client address (default 50; 0: no limit)\n"
    "  --burst N             requests a client may make at once (default 200)\n"
    "  --admin-key-file FILE file holding the operator's key for deleting\n"
    "  --allow-origin ORIGIN a page origin (https://host[:port]) that may use the API from a browser,\n"
    "                        e.g. where the browser build is served; repeat for more, * for every page\n"
    "                        (default: none, only pages of the server's own address)\n"
    "  --help                this text\n"
    "The operator's key may also come from the environment variable BRICKMOOR_WORKSHOP_ADMIN_KEY.\n"
    "Without a key, nobody can delete. Each request is logged to stderr as one JSON line.\n";

// Takes the first line only and strips trailing spaces and carriage returns, so a file with
// Windows line ends works. A line with nothing left counts as a failure, which makes main stop
// instead of starting with an empty key.
bool ReadKeyFile(const std::string& path, std::string& key) {
  std::ifstream in(path);
  if (!in || !std::getline(in, key)) return false;
  while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) key.pop_back();
  return !key.empty();
}

}  // namespace

int main(int argc, char** argv) {
  bm::server::ServerOptions options;
  options.port = 8080;
  options.database = "workshop.sqlite";
  // Read before the arguments, so a key from --admin-key-file replaces this one.
  if (const char* key = std::getenv("BRICKMOOR_WORKSHOP_ADMIN_KEY")) options.admin_key = key;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Help is dealt with above because it takes no value; the other options use up the next
    // argument. A lone last word ends here whether or not it is a known option.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "brickmoor-workshop: unknown option or missing value: %s\n%s", argv[i], kUsage);
      return 2;
    }
    std::string v = argv[++i];
    // Stays null unless number runs, which sets it to the first character strtod did not take. The
    // check at the end of the loop relies on this: --port 80x leaves it at the x and is refused,
    // while text options pass.
    char* end = nullptr;
    auto number = [&] { return std::strtod(v.c_str(), &end); };
    if (a == "--host") options.host = v;
    else if (a == "--port") options.port = int(number());
    else if (a == "--database") options.database = v;
    else if (a == "--threads") options.threads = int(number());
    else if (a == "--link-base") options.link_base = v;
    else if (a == "--rate") options.rate_per_second = number();
    else if (a == "--burst") options.rate_burst = number();
    else if (a == "--allow-origin") {
      // Searching backwards from position 0 can match only at the start, so these are prefix
      // tests.
      if (v != "*" && v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
        std::fprintf(stderr, "brickmoor-workshop: --allow-origin needs an http:// or https:// origin or *: %s\n",
                     v.c_str());
        return 2;
      }
      while (v.size() > 1 && v.back() == '/') v.pop_back();  // an origin has no path
      options.allowed_origins.push_back(v);
    } else if (a == "--admin-key-file") {
      if (!ReadKeyFile(v, options.admin_key)) {
        std::fprintf(stderr, "brickmoor-workshop: cannot read a key from %s\n", v.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "brickmoor-workshop: unknown option %s\n%s", argv[i - 1], kUsage);
      return 2;
    }
    if (end && *end) {
      std::fprintf(stderr, "brickmoor-workshop: %s: not a number: %s\n", argv[i - 1], v.c_str());
      return 2;
    }
  }
  // SIGINT and SIGTERM are taken by this thread alone (the server's threads inherit the mask), which
  // then stops the server in order.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Must come before the server is made: a thread started earlier would not have the signals
  // blocked, and their default action would end the process without Stop. sigwait needs them
  // blocked as well.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  bm::server::WorkshopServer server(options);
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "brickmoor-workshop: %s\n", error.c_str());
    return 1;
  }
  // Names the kind of database rather than its address, which may carry a password. The delete
  // member tells whether an operator's key is set.
  std::fprintf(stderr, "{\"listening\":\"%s\",\"store\":\"%s\",\"delete\":%s}\n", server.url().c_str(),
               options.database.rfind("postgres", 0) == 0 ? "postgresql" : "sqlite",
               options.admin_key.empty() ? "false" : "true");
  int signal = 0;
  // A signal that arrived after the mask was set is still pending and is taken at once, so a stop
  // asked for during start-up is not lost.
  sigwait(&stop_signals, &signal);
  server.Stop();
  std::fprintf(stderr, "{\"stopped\":\"signal %d\"}\n", signal);
  return 0;
}
