// The loopback HTTP server of the tests: the one the tools and benchmarks use too, known to the
// tests by their own namespace.
#pragma once
#include "loopback/httpserver.h"

namespace nsvc::test {
using namespace nsvc::loopback;
} // namespace nsvc::test
