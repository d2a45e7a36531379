// Starting a writer child for a kill test: the child prints "ready" once it has written, and
// the test kills it at a moment of its choosing after that.
#pragma once
#include <string>
#include <vector>

#include "support/child_process.h"

namespace nsvc::test {

/// Starts \p program with \p args and \p env in \p child and waits (10 s at most) until it has
/// printed "ready" (Child::Start tries a refused start again). \returns false when the child
/// never got ready.
bool StartUntilReady(Child& child, const std::string& program, const std::vector<std::string>& args,
                     const EnvChanges& env = {});

} // namespace nsvc::test
