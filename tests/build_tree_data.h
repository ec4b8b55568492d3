// The build tree's data folder for its own programs (tests, benchmarks, fuzzers). It is named
// before main() runs; code that looks up data from another file's static initialiser (where
// the order between files is not defined) calls this first.
#pragma once

namespace pt {
void pointAtBuildTreeData();
}
