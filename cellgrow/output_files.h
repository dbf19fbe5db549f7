// cellgrow's outputs, written in one transaction (program/outputs.h): on a
// problem the files that were there stay as they were, and the line says
// which was put back.
#pragma once

#include <span>    // supercells written together
#include <string>  // paths

#include "supercell.h"  // Supercell

namespace cellgrow {

// One output file: the path as named and its channel.
struct Output {
  std::string path;
  int unit;
};

// Writes supercells[k] to outs[k], then replaces them all; on any problem
// removes every temporary, puts back what was replaced and throws
// program::OutputProblem, whose line says what is where.
void write_outputs(std::span<const Output> outs, std::span<const Supercell* const> supercells);

}  // namespace cellgrow
