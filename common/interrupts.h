// The temporary files of our own programs on an interrupt: SIGINT,
// SIGTERM and SIGHUP remove the files registered here, print "PROGRAM:
// interrupted (SIGxxx)" and end the program with status 128 + the signal
// number. A signal ignored at start stays ignored.
#pragma once

#include <signal.h>  // sigset_t

#include <string>  // paths

namespace interrupts {

// Installs the handlers; called once at start with the program's name (a
// text that lives as long as the program).
void install_interrupt_handlers(const char* program);

// Adds a file to remove on an interrupt (64 at most at once: cellgrow has
// four, latticefit one per file it writes, 42 with its defaults).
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

}  // namespace interrupts
