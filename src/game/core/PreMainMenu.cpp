// PreMainMenu: music, play and privacy.
#include "PreMainMenu.h"

#include "GameManager.h"
#include "Links.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/feedback/SoundManager.h"
#include "platform/Url.h"

namespace pt {

void PreMainMenu::awake() {
    if (privacyPolicyUrl.empty()) privacyPolicyUrl = link({"privacyPolicy"});
}

// The music as the player left it: not started when switched off (the setting is kept between
// runs), and not started over when it is already playing (back from a level).
void PreMainMenu::start() {
    if (GameManager::instance->isMusic && !SoundManager::i->IsPlaying("bgmusic"))
        SoundManager::i->Play("bgmusic");
}

void PreMainMenu::ClickLoad() {
    startSequence(*this, _CallScene());
}

Sequence PreMainMenu::_CallScene() {
    _play->setEnabled(false); // further clicks do nothing
    co_await wait(0.5f);
    GameManager::instance->loadLevel("Level" + std::to_string(world().prefs.getCount("CurrentLevel")));
}

void PreMainMenu::_privacy() {
    openUrl(privacyPolicyUrl);
}

void PreMainMenu::describe(TypeBuilder<PreMainMenu>& b) {
    b.field("_play", &PreMainMenu::_play)
        .field("privacyPolicyUrl", &PreMainMenu::privacyPolicyUrl)
        .op("ClickLoad", &PreMainMenu::ClickLoad)
        .op("_privacy", &PreMainMenu::_privacy);
}

} // namespace pt
