// A progress line on standard error, redrawn in place with a carriage
// return, only when standard error is a terminal: a watcher thread draws
// the caller's line a few times a second, and lines of their own (warnings)
// go above it.
#pragma once

#include <chrono>              // the start
#include <condition_variable>  // the watcher's stop
#include <cstdint>             // counts
#include <functional>          // the line drawn
#include <mutex>               // standard error shared
#include <string>              // lines
#include <thread>              // the watcher

namespace latticefit {

class Progress {
 public:
  // Draws nothing when `quiet` or when standard error is not a terminal.
  explicit Progress(bool quiet);
  ~Progress();  // stop()
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  bool on() const { return on_; }

  // From `after` seconds on, draws line(seconds since the start) about five
  // times a second until stop(), at once when `after` is 0. Does nothing
  // when the line is off.
  void watch(std::function<std::string(double)> line, double after);

  // Draws the line now (after some step of the work is done), unless it was
  // drawn less than a twentieth of a second ago.
  void tick();

  // One line of its own on standard error (with its line end added): above
  // the progress line, which is drawn again below it.
  void print(const std::string& text);

  // Stops the watcher and clears the line.
  void stop();

 private:
  void draw(const std::string& text);  // with m_ held
  void clear();                        // with m_ held

  bool on_;
  std::chrono::steady_clock::time_point start_;
  std::function<std::string(double)> line_;
  double after_ = 0.0;
  std::mutex m_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::string drawn_;  // the line on the terminal now
  std::chrono::steady_clock::time_point last_{};  // when it was drawn
  bool ever_ = false;                             // whether it was drawn
  std::jthread watcher_;
};

// "N of TOTAL", the percentage, and the time left at the rate so far, as the
// progress lines show them ("12 of 40 pairs (30 %), about 2 min 05 s left").
std::string progress_text(std::int64_t done, std::int64_t total, const char* what, double seconds);

}  // namespace latticefit
