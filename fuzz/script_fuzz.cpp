// Fuzz target: the scenario-script parser. Any text parses or ends in an InputError.
#include "app/Scenario.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        pt::Script::parse("fuzz.txt", std::string(reinterpret_cast<const char*>(data), size));
    } catch (const pt::InputError&) {
    }
    return 0;
}
