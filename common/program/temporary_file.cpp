#include "temporary_file.h"

#include <unistd.h>  // getpid

#include <filesystem>  // the parent and the name of target

#include "interrupts.h"  // removed on an interrupt
#include "textio.h"      // open_new_unit

namespace temporary_file {

std::string name_beside(const std::string& target, const std::string& tag, int k) {
  const std::filesystem::path p(target);
  std::string name = "." + p.filename().string() + "." + tag + "-" + std::to_string(::getpid());
  if (k > 0) name += "-" + std::to_string(k);
  return (p.parent_path() / name).string();
}

std::string create_beside(int unit, const std::string& target, const std::string& tag) {
  for (int k = 0;; ++k) {
    std::string temp = name_beside(target, tag, k);
    interrupts::InterruptsHeld held;  // created and registered as one step
    if (!textio::open_new_unit(unit, temp)) continue;
    interrupts::remove_on_interrupt(temp);
    return temp;
  }
}

}  // namespace temporary_file
