// HintManager: per-level lists of hint strings, filled in the scene file; nothing reads them yet.
#pragma once

#include "engine/Object.h"

#include <string>
#include <vector>

namespace pt {

template <class T> class TypeBuilder;
template <class S> struct Fields;

class HintManager : public Component {
  public:
    struct HintClass {
        std::vector<std::string> hintlist;
        static void describe(Fields<HintClass>& f);
    };
    static Ref<HintManager> instance;
    std::vector<HintClass> HL;

    void awake() override;
    static void describe(TypeBuilder<HintManager>& b);
};

} // namespace pt
