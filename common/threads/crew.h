// The process's crew of threads for long statements and long tables: the
// caller's thread and up to 15 more each run a share of a job, and the
// caller goes on when all are done. The number comes from the CPUs the
// process may run on alone; how many a job uses, from its amount of work.
#pragma once

#include <cfenv>               // the floating-point modes of a job
#include <condition_variable>  // the start and end of a job
#include <cstddef>             // size_t
#include <functional>          // the job
#include <mutex>               // the job's state
#include <thread>              // the workers
#include <vector>              // the workers

namespace textio {

// How many threads a job of `items` items takes: one per `per_thread`
// items, at least 1, at most the CPUs the process may run on and at most 16.
unsigned crew_size(std::size_t items, std::size_t per_thread);

class Crew;

// A thread of its own beside the crew (a watcher that redraws a line), with
// the signals that the crew's threads leave to the caller's blocked on it
// too; joined when it goes out of scope.
std::jthread thread_without_signals(std::function<void()> body);

// The process's crew: one thread for each CPU the process may run on, at
// most 16, made at its first use and kept until the process ends (never
// joined, so an exit in the middle of a job waits for nothing).
Crew& shared_crew();

// Made only by shared_crew and never ended: its threads wait for the next
// job until the process ends.
class Crew {
 public:
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  unsigned size() const { return size_; }

  // job(k) for every k in [0, size): k = 0 on the caller's thread, the
  // others on the crew's; returns when all have returned. job must not
  // throw.
  void run(const std::function<void(unsigned)>& job);

  // The two halves of run: start has the crew's threads begin job(k) for
  // k in [1, size) and returns at once; wait returns when they are done.
  // In between the caller may do other work (and job(0)). job must live
  // until wait returns.
  void start(const std::function<void(unsigned)>& job);
  void wait();

 private:
  friend Crew& shared_crew();

  // size - 1 threads besides the caller; each job runs with the
  // floating-point modes of the thread that starts it.
  explicit Crew(unsigned size);
  ~Crew() = delete;

  void work(unsigned k);

  unsigned size_;
  std::vector<std::thread> threads_;
  std::fenv_t modes_{};  // the starter's floating-point modes, for the job
  std::mutex m_;
  std::condition_variable start_, done_;
  const std::function<void(unsigned)>* job_ = nullptr;
  unsigned long generation_ = 0;
  unsigned pending_ = 0;
};

}  // namespace textio
