#include "interrupts.h"

#include <signal.h>  // sigaction, sigprocmask
#include <unistd.h>  // unlink, rmdir, write, _exit

#include <atomic>   // the list the handler reads
#include <cstring>  // memcpy
#include <memory>   // the lists kept
#include <mutex>    // one registration at a time
#include <string>
#include <unordered_map>  // the used slots by path, for the caller alone
#include <vector>

#include "signal_write.h"  // the message, never waiting

namespace interrupts {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// One registered path. The handler reads only what was complete before the
// count that covers it was published: the text is never changed or freed.
struct Slot {
  const char* path;
  bool directory;
  volatile sig_atomic_t used;
};

// The list grows by doubling into a new array; older arrays and every path
// are kept to the end of the run, so a handler that loaded an older pointer
// still reads valid memory, and nothing is allocated in the handler.
std::atomic<Slot*> g_slots{nullptr};
std::atomic<std::size_t> g_count{0};
std::size_t g_capacity = 0;
std::mutex g_mutex;
const char* g_program = "";
// The used slots of each path, so that taking one off costs the same with
// ten paths registered or ten thousand. Never read by the handler.
std::unordered_multimap<std::string, std::size_t> g_used;

// Owner of the arrays and texts (reachable to the end of the run).
struct Kept {
  std::vector<std::unique_ptr<Slot[]>> arrays;
  std::vector<std::unique_ptr<char[]>> texts;
};
Kept& kept() {
  static Kept* k = new Kept;
  return *k;
}

void on_interrupt(int sig) {
  const std::size_t n = g_count.load();
  Slot* slots = g_slots.load();
  for (std::size_t i = n; i-- > 0;)
    if (slots[i].used && !slots[i].directory) ::unlink(slots[i].path);
  for (std::size_t i = n; i-- > 0;)
    if (slots[i].used && slots[i].directory) ::rmdir(slots[i].path);
  textio::write_without_waiting(2, g_program);  // a full pipe drops it, never holds the end
  textio::write_without_waiting(2, sig == SIGINT ? ": interrupted (SIGINT)\n"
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

void add(const std::string& path, bool directory) {
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(g_mutex);
  Kept& k = kept();
  const std::size_t n = g_count.load();
  if (n == g_capacity) {
    const std::size_t grown = g_capacity ? 2 * g_capacity : 16;
    std::unique_ptr<Slot[]> bigger(new Slot[grown]);
    Slot* old = g_slots.load();
    for (std::size_t i = 0; i < n; ++i) bigger[i] = {old[i].path, old[i].directory, old[i].used};
    g_slots.store(bigger.get());
    k.arrays.push_back(std::move(bigger));
    g_capacity = grown;
  }
  std::unique_ptr<char[]> text(new char[path.size() + 1]);
  std::memcpy(text.get(), path.c_str(), path.size() + 1);
  g_slots.load()[n] = {text.get(), directory, 1};
  k.texts.push_back(std::move(text));
  g_used.emplace(path, n);
  g_count.store(n + 1);
}

// Marks unused every used slot of path.
void drop(const std::string& path) {
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(g_mutex);
  Slot* slots = g_slots.load();
  const auto [first, last] = g_used.equal_range(path);
  for (auto it = first; it != last; ++it) slots[it->second].used = 0;
  g_used.erase(first, last);
}

// Marks unused every used slot whose path passes keep.
template <class Keep>
void drop_all(Keep keep) {
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(g_mutex);
  Slot* slots = g_slots.load();
  for (auto it = g_used.begin(); it != g_used.end();) {
    if (keep(it->first)) {
      slots[it->second].used = 0;
      it = g_used.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void install_interrupt_handlers(const char* program) {
  g_program = program;
  kept();  // allocated before a handler can run
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sa.sa_mask = interrupt_set();  // one handler at a time
  for (int sig : kInterrupts) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

void remove_on_interrupt(const std::string& path) { add(path, false); }

void remove_directory_on_interrupt(const std::string& path) { add(path, true); }

void keep_on_interrupt(const std::string& path) { drop(path); }

void keep_tree_on_interrupt(const std::string& dir) {
  drop_all([&](const std::string& p) {
    return p == dir || (p.size() > dir.size() && p.compare(0, dir.size(), dir) == 0 && p[dir.size()] == '/');
  });
}

InterruptsHeld::InterruptsHeld() {
  sigset_t set = interrupt_set();
  ::sigprocmask(SIG_BLOCK, &set, &before_);
}

InterruptsHeld::~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace interrupts
