// Engine test fixture: a world with the engine's component types, the journal captured, and a
// small probe component that writes down every lifecycle call it gets.
#pragma once

#include "engine/Components.h"
#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

// Notes "Name:hook" (or "Name.label:hook") in a shared list for every lifecycle call.
class Probe : public pt::Component {
  public:
    // Asks for update calls, which the updates counter and the "update" note depend on.
    Probe() { needs_ = pt::kNeedsUpdate; }
    // Static, so the probes of all objects write to one list and their order relative to each
    // other can be compared. It does not own the list; while it is null the hooks still run but
    // note nothing.
    static inline std::vector<std::string>* calls = nullptr;

    int value = 0;
    float speed = 1;
    std::string label;
    pt::Ref<pt::Object> other;
    pt::Ref<pt::Image> image;
    std::vector<int> numbers;
    std::vector<pt::Ref<pt::Object>> friends;

    // These results are not registered in describe(), unlike the fields above; tests read them
    // directly to see what an operation did.
    int pokes = 0;
    int updates = 0;
    pt::Object* lastArg = nullptr;
    void Poke() { ++pokes; }
    void PokeWith(pt::Object* o) {
        ++pokes;
        lastArg = o;
    }

    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void start() override { note("start"); }
    void update() override {
        if (updates++ == 0) note("update"); // the first one is what the order tests need
    }
    void onDestroy() override { note("destroy"); }

    // Binds each member to the string it is known by in the registry. The fields cover plain
    // values, text, references to an object and to a component, and lists of both kinds; the
    // operations cover a call without an argument and one that takes an object.
    static void describe(pt::TypeBuilder<Probe>& b) {
        b.field("value", &Probe::value)
            .field("speed", &Probe::speed)
            .field("label", &Probe::label)
            .field("other", &Probe::other)
            .field("image", &Probe::image)
            .field("numbers", &Probe::numbers)
            .field("friends", &Probe::friends)
            .op("Poke", &Probe::Poke)
            .op("PokeWith", &Probe::PokeWith);
    }

  private:
    void note(const char* hook) {
        // An object "O" gives "O:awake", and with the label "a" it gives "O.a:awake". Lookups
        // compare the whole string, so tests must spell it exactly like this.
        if (calls) calls->push_back(object().name + (label.empty() ? "" : "." + label) + ":" + hook);
    }
};

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pt::registerEngineTypes();
        pt::Registry::get().add<Probe>("EngineProbe");
        Probe::calls = &calls;
        world = std::make_unique<pt::World>();
        pt::journal().observer = [this](const nlohmann::json& e) { events.push_back(e); };
    }
    void TearDown() override {
        // The observer captures this fixture and has to go before it does. Cleared first, it also
        // keeps events raised while the world is torn down out of the list.
        pt::journal().observer = nullptr;
        world.reset();
        // Detached only after the world is gone, so destroy hooks that run during the reset still
        // have a list to write to.
        Probe::calls = nullptr;
        ::unsetenv("PAIRTALES_ASSETS");
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            world->step(1.0 / 60);
    }
    // Scenes and templates come from tests/data/engine/assets from here on.
    void useTestAssets() {
        // The variable is set for the whole process, not just for this world, which is why
        // TearDown() unsets it again.
        std::string dir = std::string(PT_TEST_DATA) + "/engine/assets";
        ::setenv("PAIRTALES_ASSETS", dir.c_str(), 1);
        world->loadBuildList(dir + "/scenes/build.json");
    }
    Probe* probe(pt::Object& o, const std::string& label = "") {
        auto* p = o.addComponent<Probe>();
        // Set after addComponent has returned, so a hook that runs inside that call is noted
        // without the label.
        p->label = label;
        return p;
    }
    // Texts of the error lines logged so far.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (auto& e : events)
            if (e["event"] == "log" && e["level"] == "error") out.push_back(e["text"]);
        return out;
    }
    long indexOf(const std::string& call) const {
        // Finds the first occurrence only. A missing call gives -1, which sorts before every real
        // index, so an order check should also rule out -1.
        auto it = std::find(calls.begin(), calls.end(), call);
        return it == calls.end() ? -1 : long(it - calls.begin());
    }
    long countOf(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

    std::unique_ptr<pt::World> world;
    std::vector<nlohmann::json> events;
    std::vector<std::string> calls;
};

} // namespace enginetest
