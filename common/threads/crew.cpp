#include "crew.h"

#include <algorithm>  // min, max
#include <cfenv>      // fegetenv, fesetenv: the floating-point modes
#include <utility>    // move

#include <pthread.h>  // pthread_sigmask: the signals the threads leave to the caller's
#include <sched.h>    // sched_getaffinity: the CPUs this process may run on
#include <signal.h>   // the signal set

namespace textio {

namespace {

// The CPUs the process may run on (a taskset or a container's share may be
// fewer than the machine has), or the machine's count when that is unknown.
unsigned usable_cpus() {
  const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return machine;
  const int allowed = CPU_COUNT(&set);
  return allowed > 0 ? std::min(machine, static_cast<unsigned>(allowed)) : machine;
}

constexpr unsigned kMaxThreads = 16;

// The signals sent from outside that the programs' handlers take (SIGINT,
// SIGTERM and SIGHUP of interrupts.h, SIGQUIT of the text layer's report):
// blocked on every thread of the crew, so that the kernel hands them to the
// caller's thread, where a step that must not stop halfway holds them.
sigset_t outside_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
  return set;
}

// A thread starts with its maker's mask: blocked around the making, the
// signals are blocked on the new threads from their first instruction.
struct Blocked {
  sigset_t before;
  Blocked() {
    const sigset_t set = outside_signals();
    ::pthread_sigmask(SIG_BLOCK, &set, &before);
  }
  ~Blocked() { ::pthread_sigmask(SIG_SETMASK, &before, nullptr); }
};

}  // namespace

std::jthread thread_without_signals(std::function<void()> body) {
  const Blocked blocked;
  return std::jthread(std::move(body));
}

unsigned crew_size(std::size_t items, std::size_t per_thread) {
  const std::size_t by_work = std::max<std::size_t>(1, items / std::max<std::size_t>(1, per_thread));
  if (by_work == 1) return 1;
  return static_cast<unsigned>(std::min<std::size_t>({by_work, usable_cpus(), kMaxThreads}));
}

Crew& shared_crew() {
  static Crew* const crew = new Crew(std::min(usable_cpus(), kMaxThreads));
  return *crew;
}

Crew::Crew(unsigned size) : size_(std::max(1u, size)) {
  threads_.reserve(size_ - 1);
  const Blocked blocked;
  for (unsigned k = 1; k < size_; ++k) threads_.emplace_back([this, k] { work(k); });
}

void Crew::run(const std::function<void(unsigned)>& job) {
  start(job);
  job(0);
  wait();
}

void Crew::start(const std::function<void(unsigned)>& job) {
  if (size_ == 1) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    std::fegetenv(&modes_);
    job_ = &job;
    pending_ = size_ - 1;
    ++generation_;
  }
  start_.notify_all();
}

void Crew::wait() {
  std::unique_lock<std::mutex> lock(m_);
  done_.wait(lock, [this] { return pending_ == 0; });
}

void Crew::work(unsigned k) {
  unsigned long seen = 0;
  for (;;) {
    const std::function<void(unsigned)>* job = nullptr;
    std::fenv_t modes;
    {
      std::unique_lock<std::mutex> lock(m_);
      start_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      job = job_;
      modes = modes_;
    }
    std::fesetenv(&modes);
    (*job)(k);
    {
      std::lock_guard<std::mutex> lock(m_);
      if (--pending_ == 0) done_.notify_one();
    }
  }
}

}  // namespace textio
