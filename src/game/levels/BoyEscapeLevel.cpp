// BoyEscapeLevel: the police story.
#include "BoyEscapeLevel.h"

#include "engine/World.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"

namespace pt {

void BoyEscapeLevel::startLevel() {
    world().schedule(*this, 0.2f, [this] { PlaySound(); });
}

// The boy's fear and the robber's juggling, then the panel comes up.
void BoyEscapeLevel::PlaySound() {
    SoundManager::i->Play("malejugling");
    SoundManager::i->Play("prisonerfear");
    selectionpanel->setActive(true);
}

Sequence BoyEscapeLevel::Story(Object* o1, Object*) {
    PutPicksAway(o1, nullptr, 1);
    co_await wait(0.7f);

    Policeman->setActive(true);
    co_await wait(1);

    SoundManager::i->Play("policesound");
    // The robber carries one animation, waiting on its first frame until now.
    Animator& run = component<Animator>(*Decoit);
    std::string carried = run.state;
    run.setEnabled(true);
    run.play(carried);
    co_await wait(0.6f);

    SoundManager::i->Play("boylaughter");
    story::localMoveX(*Decoit, Decoit->position().x - 10, 1);
    co_await wait(2.5f);

    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void BoyEscapeLevel::describe(TypeBuilder<BoyEscapeLevel>& b) {
    describeEditable(b);
    // One remembered parent and no first pick: the two-pick state goes by the escape's own names.
    b.field("Boy", &BoyEscapeLevel::Boy)
        .field("Decoit", &BoyEscapeLevel::Decoit)
        .field("Policeman", &BoyEscapeLevel::Policeman)
        .readOnly("preparent", &BoyEscapeLevel::preparent1)
        .readOnly("_LevelEssentials", &BoyEscapeLevel::_LevelEssentials)
        .readOnly("itemInFlight", &BoyEscapeLevel::pairInFlight);
}

} // namespace pt
