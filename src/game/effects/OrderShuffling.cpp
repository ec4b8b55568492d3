// OrderShuffling: one random key per child, a stable sort, placed from the front.
#include "OrderShuffling.h"

#include "engine/Components.h"
#include "engine/Registry.h"
#include "engine/World.h"

#include <algorithm>

namespace pt {

void OrderShuffling::awake() {
    Object& o = object();
    std::vector<std::pair<float, Object*>> keyed;
    for (size_t i = 0; i < o.childCount(); ++i)
        keyed.push_back({world().rng.range(0.f, 1.f), o.child(i)});
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        keyed[i].second->setSiblingIndex(int(i));
    if (auto* grid = o.getComponent<GridLayout>()) grid->apply();
}

void OrderShuffling::describe(TypeBuilder<OrderShuffling>&) {}

} // namespace pt
