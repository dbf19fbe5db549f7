// The extension module _plystak: the suite's matching, supercells, stacking
// and scans over cells in memory, for the package plystak.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "textio.h"  // FailuresToCaller

PYBIND11_MODULE(_plystak, m) {
  // Every failing statement of the text layer is thrown to its caller, for
  // the life of the interpreter: no report of the text layer ends it.
  static const textio::FailuresToCaller* const thrown = new textio::FailuresToCaller;
  (void)thrown;
  m.doc() = "The plystak suite's code over cells in memory (use the package plystak).";
  pyext::def_cells(m);
  pyext::def_match(m);
  pyext::def_supercells(m);
  pyext::def_stack(m);
  pyext::def_scan(m);
}
