// cellgrow's temporary files on an interrupt: SIGINT, SIGTERM and SIGHUP
// remove the files registered here and end the program with status 128 +
// the signal number. A signal ignored at start stays ignored.
#pragma once

#include <signal.h>  // sigset_t

#include <string>  // paths

namespace cellgrow {

// Installs the handlers; called once at start.
void install_interrupt_handlers();

// Adds a file to remove on an interrupt (eight at most at once; the
// program has four at most).
void remove_on_interrupt(const std::string& path);

// Takes a file off that list (it was renamed into place or removed).
void keep_on_interrupt(const std::string& path);

// While one is alive, the three signals wait: a step that must not stop
// halfway (replacing the outputs) finishes first.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace cellgrow
