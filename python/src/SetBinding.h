// gleaner._gleaner.SetCore: gleaner::MatcherSet for Python, under the Python
// class gleaner.MatcherSet, which checks the arguments.
#pragma once

#include <pybind11/pybind11.h>

namespace gleaner::python {

void bindMatcherSet(pybind11::module_& module);

}  // namespace gleaner::python
