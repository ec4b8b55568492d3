// WeddingLevel: the cake story.
#include "WeddingLevel.h"

#include "engine/Tween.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"

namespace pt {

// Fills in the two parts PairSelection leaves to a level: a tune at the start, and the sequence
// that runs once a right pair has been accepted. That sequence brings out the cake and times the
// sounds, while the cake's own tween, not the sequence, switches the faces through
// SwitchExpressions.
void WeddingLevel::startLevel() {
    SoundManager::i->Play("girlromantic");
}

Sequence WeddingLevel::Story(Object* o1, Object* o2) {
    PutPicksAway(o1, o2);
    Cake->setActive(true);
    SoundManager::i->Play("malesurprise");
    Ref<WeddingLevel> self = this;
    // The tween ends at 0.5 + 0.8 = 1.3 s, so the faces change shortly after "femalelove" starts
    // at 1 s and well before the completion routine at 3 s.
    story::scale(*Cake, {1, 1, 1}, 0.8f).setDelay(0.5f).onComplete([self] { self->SwitchExpressions(); });
    co_await wait(1);

    SoundManager::i->Play("femalelove");
    co_await wait(2);

    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

// The faces change as the cake reaches full size; a sad face without a happy partner stays.
void WeddingLevel::SwitchExpressions() {
    for (size_t i = 0; i < HappyExpressions.size(); ++i) {
        HappyExpressions[i]->setActive(true);
        at(SadExpressions, i, "SadExpressions")->setActive(false);
    }
}

void WeddingLevel::describe(TypeBuilder<WeddingLevel>& b) {
    describeShared(b);
    b.field("Cake", &WeddingLevel::Cake)
        .field("SadExpressions", &WeddingLevel::SadExpressions)
        .field("HappyExpressions", &WeddingLevel::HappyExpressions);
}

} // namespace pt
