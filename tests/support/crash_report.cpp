// Linked into every test program: a test that dies of a signal says which test it was in and prints
// its stack (functions and lines through addr2line when it is there), so that a crash seen once on a
// build machine can be read from its log. Sanitizer builds keep the sanitizer's own report.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BM_SANITIZED 1
#endif
#endif

#if !defined(__EMSCRIPTEN__) && !defined(BM_SANITIZED)
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

void Say(const char* text) {
  for (size_t left = std::strlen(text); left > 0;) {
    ssize_t n = write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= size_t(n);
  }
}

// One frame as "function at file:line" from addr2line, run in a child so that a missing tool costs
// nothing but that line.
void Resolve(void* frame, bool return_address) {
  Dl_info info;
  // A return address points past its call: one byte back is inside it.
  void* inside = static_cast<char*>(frame) - (return_address ? 1 : 0);
  if (!dladdr(inside, &info) || !info.dli_fname || !*info.dli_fname) return;
  char offset[32];
  std::snprintf(offset, sizeof offset, "0x%zx",
                size_t(static_cast<char*>(inside) - static_cast<char*>(info.dli_fbase)));
  const char* file = info.dli_fname;
  char self[4096];
  if (!std::strchr(file, '/')) {  // the program itself
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = 0;
    file = self;
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execlp("addr2line", "addr2line", "-C", "-f", "-i", "-p", "-e", file, offset, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child > 0) waitpid(child, nullptr, 0);
}

void OnCrash(int sig, siginfo_t*, void* context) {
  char line[512];
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::snprintf(line, sizeof line, "\n*** the test program died of signal %d (%s)%s%s%s%s\n", sig, strsignal(sig),
                test ? " in " : "", test ? test->test_suite_name() : "", test ? "." : "", test ? test->name() : "");
  Say(line);
  void* frames[64];
  const int n = backtrace(frames, 64);
  backtrace_symbols_fd(frames, n, STDERR_FILENO);
  Say("*** the same frames, resolved:\n");
#if defined(__x86_64__) && defined(REG_RIP)
  Say("where it stopped: ");
  Resolve(reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]), false);
#else
  (void)context;
#endif
  for (int i = 0; i < n; ++i) Resolve(frames[i], true);
  signal(sig, SIG_DFL);
  raise(sig);
}

bool Install() {
  // A stack of its own, so that running out of stack still gets a report.
  static char alternate[1 << 16];
  stack_t s{};
  s.ss_sp = alternate;
  s.ss_size = sizeof alternate;
  sigaltstack(&s, nullptr);
  struct sigaction a {};
  a.sa_sigaction = OnCrash;
  a.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&a.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &a, nullptr);
  return true;
}

const bool installed = Install();

}  // namespace
#endif
