// LevelEssentials: the level descriptor, one per level scene. It carries the guide text, the
// name, the next level's number, the last-level mark and the hint hands, and fills the
// manager's level-info panel when its scene starts.
#pragma once

#include "engine/Components.h"

#include <string>
#include <vector>

namespace pt {

template <class T> class TypeBuilder;

class LevelEssentials : public Component {
  public:
    std::string LevelGuide;
    std::string LevelName;
    int LevelIndex = 0;
    bool isLastLevel = false;
    std::vector<Ref<Image>> HandIndicators;
    int hintLength = 0;
    bool isHintCall = false;

    void ShowHint();
    void HideHint();
    void DestroyHint();
    void DeactiveHints(Object* selectedobjChild);
    void ResetIndicator();

    void start() override;
    static void describe(TypeBuilder<LevelEssentials>& b);
};

} // namespace pt
