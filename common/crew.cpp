/*
 * Shares one job among a fixed set of threads that sleep between jobs, with the caller as member
 * 0. run publishes the job through start, does its own share and waits until the pending count is
 * zero. One mutex guards the job pointer, that count, the generation and the stop flag.
 */
#include "crew.h"

#include <algorithm>  // min, max
#include <cfenv>      // fegetenv, fesetenv: the floating-point modes

namespace textio {

unsigned crew_size(std::size_t items, std::size_t per_thread) {
  constexpr unsigned kMaxThreads = 16;
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  // Rounds down: 250 items at 100 per thread ask for 2 threads.
  const std::size_t by_work = std::max<std::size_t>(1, items / std::max<std::size_t>(1, per_thread));
  return static_cast<unsigned>(std::min<std::size_t>({by_work, hardware, kMaxThreads}));
}

Crew::Crew(unsigned size) : size_(std::max(1u, size)) {
  std::fenv_t modes;
  std::fegetenv(&modes);
  threads_.reserve(size_ - 1);
  for (unsigned k = 1; k < size_; ++k)
    threads_.emplace_back([this, k, modes] {
      // Gives the member its creator's floating-point modes, such as rounding.
      std::fesetenv(&modes);
      work(k);
    });
}

Crew::~Crew() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  start_.notify_all();
  for (auto& t : threads_) t.join();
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
    // Just the address is kept, so the job must live until wait returns.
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
    {
      std::unique_lock<std::mutex> lock(m_);
      // Comparing generations keeps a member from repeating a job it has done.
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      job = job_;
    }
    (*job)(k);
    {
      std::lock_guard<std::mutex> lock(m_);
      if (--pending_ == 0) done_.notify_one();
    }
  }
}

}  // namespace textio
