/*
 * Translates C++ exceptions into Python ones at the module's boundary. guarded calls raise_current
 * inside its catch block, which rethrows the current exception to find its type, sets the matching
 * Python error and throws error_already_set.
 */
#include "problems.h"

#include <new>        // bad_alloc
#include <stdexcept>  // runtime_error

#include <pybind11/pybind11.h>

#include "cell_file.h"        // InputError
#include "program/options.h"  // BadArgument
#include "program/run.h"      // FileProblem
#include "textio.h"           // Failure, message_text, close_all_units

namespace pyext {
namespace py = pybind11;

void raise_os_error(const std::string& line) {
  // The error must be set first, because error_already_set takes over the pending Python error.
  PyErr_SetString(PyExc_OSError, line.c_str());
  throw py::error_already_set();
}

void raise_value_error(const std::string& line) {
  PyErr_SetString(PyExc_ValueError, line.c_str());
  throw py::error_already_set();
}

void raise_current(std::string_view program) {
  const std::string name(program);
  try {
    throw;
  } catch (const py::error_already_set&) {
    throw;
  } catch (const py::builtin_exception&) {
    // Must precede the runtime_error handler: pybind11's value_error and index_error derive from
    // it and would lose their own Python type.
    throw;
  } catch (const program::BadArgument& e) {
    raise_value_error(name + ": " + e.what());
  } catch (const cell_file::InputError& e) {
    raise_value_error(name + ": " + e.what());
  } catch (const program::FileProblem& e) {
    raise_os_error(e.line);
  } catch (const textio::Failure& f) {
    raise_os_error(name + ": " + f.file + ": " + textio::message_text(f.message));
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    throw py::error_already_set();
  } catch (const std::runtime_error& e) {  // a refusal whose line is whole
    raise_value_error(e.what());
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, (name + ": " + e.what()).c_str());
    throw py::error_already_set();
  }
}

ChannelsClosed::~ChannelsClosed() {
  // A destructor is noexcept by default, so an escaping exception would end the process.
  try {
    textio::close_all_units();
  } catch (...) {  // a failed flush of a file that already failed
  }
}

}  // namespace pyext
