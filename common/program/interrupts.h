// The temporary files of our own programs on an interrupt: SIGINT,
// SIGTERM and SIGHUP remove the files and directories registered here,
// print "PROGRAM: interrupted (SIGxxx)" and end the program with status
// 128 + the signal number. A signal ignored at start stays ignored.
#pragma once

#include <signal.h>  // sigset_t

#include <string>  // paths

namespace interrupts {

// Installs the handlers; called once at start with the program's name (a
// text that lives as long as the program).
void install_interrupt_handlers(const char* program);

// Adds a file to remove on an interrupt (as many as the run makes).
void remove_on_interrupt(const std::string& path);

// Adds a directory to remove on an interrupt, after every file; register it
// before what it holds, so that the later ones go first.
void remove_directory_on_interrupt(const std::string& path);

// Takes a file or directory off that list (it was renamed or removed).
void keep_on_interrupt(const std::string& path);

// Takes dir and everything registered below it off that list.
void keep_tree_on_interrupt(const std::string& dir);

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
