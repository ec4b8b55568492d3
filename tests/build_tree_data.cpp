// Points the build tree's own programs (tests, benchmarks, fuzzers) at its data folder before
// their main() runs; the game itself finds the folder next to its executable.
#include "engine/DataFolder.h"

namespace {
const bool pointed = [] {
    pt::setDataFolder(PT_DATA_DIR);
    return true;
}();
} // namespace
