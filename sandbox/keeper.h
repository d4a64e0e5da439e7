// The keeper of a box: the first process of its namespaces, from its clone
// to its end (see sandbox/box.h). It builds the box's root from the plan,
// says it is ready, then runs each program the judge hands it over the
// socket and reports how it ended, until the socket closes.
//
// Between the clone and its end it only makes system calls on the plan
// (sandbox/box_plan.h) and on memory the plan made room for: it may not
// allocate, and runs no destructor.
#pragma once

#include "sandbox/box_plan.h"

namespace sandbox {

[[noreturn]] void keep(BoxPlan& plan, int socket);

}  // namespace sandbox
