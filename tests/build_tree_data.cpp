// Points the build tree's own programs (tests, benchmarks, fuzzers) at its data folder before
// their main() runs; the game itself finds the folder next to its executable.
#include "build_tree_data.h"

#include "engine/DataFolder.h"

void pt::pointAtBuildTreeData() {
    pt::setDataFolder(PT_DATA_DIR);
}

namespace {
const bool pointed = [] {
    pt::pointAtBuildTreeData();
    return true;
}();
} // namespace
