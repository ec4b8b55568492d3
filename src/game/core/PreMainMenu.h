// PreMainMenu: the menu's music, its play button (the level reached last) and the
// privacy-policy link.
#pragma once

#include "engine/Components.h"
#include "engine/Sequence.h"

namespace pt {

template <class T> class TypeBuilder;

class PreMainMenu : public Component {
  public:
    Ref<Button> _play;
    std::string privacyPolicyUrl; // from links.json ("privacyPolicy") unless the scene sets one
    void ClickLoad();
    void _privacy();
    void awake() override;
    void start() override;
    static void describe(TypeBuilder<PreMainMenu>& b);

  private:
    Sequence _CallScene();
};

} // namespace pt
