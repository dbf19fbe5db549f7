/*
 * Keeps one status line on the terminal current while work runs elsewhere. The watcher thread and
 * the caller's own calls both end in the same drawing code, which compares against the text last
 * written; one mutex guards that state. The line callback runs with this mutex held, so it must
 * not call back into tick, print or stop.
 */
#include "progress.h"

#include <cstdio>  // stderr
#include <utility>  // move

#include <unistd.h>  // isatty

#include "crew.h"  // thread_without_signals
#include "program/console.h"  // to_stderr

namespace latticefit {
namespace {

constexpr std::chrono::milliseconds kRedraw{200};

std::string two_digits(long v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// A time to come, rounded up to whole seconds: "42 s", "2 min 05 s", "1 h 07 min".
std::string duration_text(double seconds) {
  const long s = seconds < 0.0 ? 0 : static_cast<long>(seconds + 0.999);
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + two_digits(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + two_digits(s / 60 % 60) + " min";
}

}  // namespace

std::string progress_text(std::int64_t done, std::int64_t total, const char* what, double seconds) {
  std::string t = std::to_string(done) + " of " + std::to_string(total) + " " + what;
  if (total > 0) t += " (" + std::to_string(done * 100 / total) + " %)";
  // No estimate at 0, which would divide by zero, nor at the end. 12 of 40 after 53.5 s gives 53.5
  // * 28 / 12 = 124.8, shown as 2 min 05 s.
  if (done > 0 && done < total)
    t += ", about " + duration_text(seconds * static_cast<double>(total - done) / static_cast<double>(done)) + " left";
  return t;
}

Progress::Progress(bool quiet) : on_(!quiet && ::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() { stop(); }

void Progress::watch(std::function<std::string(double)> line, double after) {
  if (!on_ || watcher_.joinable()) return;
  line_ = std::move(line);
  after_ = after;
  if (after <= 0.0) tick();
  watcher_ = textio::thread_without_signals([this] {
    std::unique_lock<std::mutex> lock(m_);
    // The wait releases m_ while it sleeps, so tick and print can draw between redraws.
    while (!stop_.wait_for(lock, kRedraw, [this] { return stopping_; })) {
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      if (t >= after_) draw(line_(t));
    }
  });
}

void Progress::tick() {
  if (!on_ || !line_) return;
  std::lock_guard<std::mutex> lock(m_);
  const auto now = std::chrono::steady_clock::now();
  if (ever_ && now - last_ < std::chrono::milliseconds(50)) return;
  draw(line_(std::chrono::duration<double>(now - start_).count()));
}

void Progress::print(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_);
  // Copied first, since clear() empties drawn_.
  const std::string again = drawn_;
  clear();
  console::to_stderr(text);
  if (!again.empty()) draw(again);
}

void Progress::stop() {
  {
    // Released before the join: the watcher must retake m_ to leave its wait.
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  // Cleared only after the join, so the watcher cannot draw the line again.
  std::lock_guard<std::mutex> lock(m_);
  clear();
}

void Progress::draw(const std::string& text) {
  if (text == drawn_) return;
  std::string out = "\r" + text;
  // Blanks cover the tail of a longer old line: 30 characters replaced by 25 need 5.
  if (drawn_.size() > text.size()) out += std::string(drawn_.size() - text.size(), ' ');
  std::fputs(out.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = text;
  last_ = std::chrono::steady_clock::now();
  ever_ = true;
}

void Progress::clear() {
  if (drawn_.empty()) return;
  std::fputs(("\r" + std::string(drawn_.size(), ' ') + "\r").c_str(), stderr);
  std::fflush(stderr);
  drawn_.clear();
}

}  // namespace latticefit
