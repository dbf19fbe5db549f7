/*
 * Keeps a fixed table of paths and, when one of three signals arrives, unlinks them, reports on
 * standard error and exits. Table changes run under InterruptsHeld, so the handler, which takes no
 * lock, never meets a half-copied path.
 */
#include "interrupts.h"

#include <signal.h>  // sigaction, sigprocmask
#include <unistd.h>  // unlink, write, _exit

#include <cstring>  // strlen, memcpy

namespace interrupts {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The handler reads only these fixed buffers: a slot is filled before it is
// marked used, and marked unused before it is reused.
constexpr std::size_t kMaxRemoved = 64;
constexpr std::size_t kPathMax = 4096;
char g_paths[kMaxRemoved][kPathMax];
volatile sig_atomic_t g_used[kMaxRemoved];
const char* g_program = "";

void put_err(const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t k = ::write(2, text, n);
    // Gives up on an error, so the handler still reaches _exit.
    if (k <= 0) return;
    text += k;
    n -= static_cast<std::size_t>(k);
  }
}

// Makes only calls allowed in a signal handler; _exit skips destructors and atexit work. SIGINT is
// 2, giving status 130.
void on_interrupt(int sig) {
  for (std::size_t i = 0; i < kMaxRemoved; ++i)
    if (g_used[i]) ::unlink(g_paths[i]);
  put_err(g_program);
  put_err(sig == SIGINT ? ": interrupted (SIGINT)\n"
          : sig == SIGTERM ? ": interrupted (SIGTERM)\n"
                           : ": interrupted (SIGHUP)\n");
  ::_exit(128 + sig);
}

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kInterrupts) sigaddset(&set, sig);
  return set;
}

}  // namespace

void install_interrupt_handlers(const char* program) {
  g_program = program;
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sa.sa_mask = interrupt_set();  // one handler at a time
  for (int sig : kInterrupts) {
    struct sigaction old {};
    // Under nohup, for example, SIGHUP stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

// A path of 4096 bytes or more, or a 65th entry, is silently not registered.
void remove_on_interrupt(const std::string& path) {
  if (path.size() >= kPathMax) return;
  InterruptsHeld held;
  for (std::size_t i = 0; i < kMaxRemoved; ++i) {
    if (g_used[i]) continue;
    std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
    g_used[i] = 1;
    return;
  }
}

// Clears every match, since a path registered twice holds two slots.
void keep_on_interrupt(const std::string& path) {
  InterruptsHeld held;
  for (std::size_t i = 0; i < kMaxRemoved; ++i)
    if (g_used[i] && path == g_paths[i]) g_used[i] = 0;
}

InterruptsHeld::InterruptsHeld() {
  sigset_t set = interrupt_set();
  ::sigprocmask(SIG_BLOCK, &set, &before_);
}

// Restores the saved mask instead of unblocking, so a nested hold leaves the outer one in force.
InterruptsHeld::~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace interrupts
