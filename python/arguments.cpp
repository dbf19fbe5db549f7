/*
 * Runs the words through the program's own parser as a command line, with the table's name as
 * argument zero.
 */
#include "arguments.h"

#include <utility>  // move

namespace pyext {

program::Arguments run_arguments(const program::Table& table, const std::vector<std::string>& words,
                                 std::string_view not_here) {
  const std::string name(table.name);
  // These pointers borrow from name and words, which must stay unchanged until parsing ends.
  std::vector<const char*> argv{name.c_str()};
  for (const std::string& w : words) argv.push_back(w.c_str());
  program::Parsed parsed = program::parse(table, static_cast<int>(argv.size()), argv.data());
  if (parsed.asked != program::Asked::Run) throw program::BadArgument(std::string(not_here));
  return std::move(parsed.arguments);
}

}  // namespace pyext
