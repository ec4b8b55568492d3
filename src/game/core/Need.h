// Checked access for scene set-up: a missing child, list entry or component is a set-up error.
// It is raised as the engine's missing reference, which the engine logs; the operation stops.
#pragma once

#include "engine/Object.h"

#include <string>
#include <vector>

namespace pt {

inline Object& childAt(Object& o, size_t i) {
    Object* c = o.child(i);
    if (!c) throw MissingReference(o.path() + " has no child " + std::to_string(i));
    return *c;
}

template <class T> T& need(T* p, const char* what) {
    if (!p) throw MissingReference(std::string(what) + " not found");
    return *p;
}

template <class T> T& at(std::vector<T>& v, size_t i, const char* what) {
    if (i >= v.size()) throw MissingReference(std::string(what) + " has no entry " + std::to_string(i));
    return v[i];
}

template <class T> T& component(Object& o) {
    T* c = o.getComponent<T>();
    if (!c) throw MissingReference(o.path() + " has no such component");
    return *c;
}

} // namespace pt
