/*
 * Writes supercells to their channels inside one transaction, which is committed after the last of
 * them is written.
 */
#include "output_files.h"

#include "program/outputs.h"  // the output transaction
#include "textio.h"           // Failure

namespace cellgrow {

void write_outputs(std::span<const Output> outs, std::span<const Supercell* const> supercells) {
  program::Outputs files("cellgrow", program::Outputs::PutBack::told);
  // The loop is bounded by outs, so supercells needs at least as many entries.
  for (std::size_t k = 0; k < outs.size(); ++k) {
    files.open(outs[k].unit, outs[k].path);
    try {
      write_supercell(outs[k].unit, *supercells[k]);
    } catch (const textio::Failure& f) {
      throw files.problem(f);
    }
  }
  files.commit();
}

}  // namespace cellgrow
