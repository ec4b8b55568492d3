// KeyDoorLevel: the key story and its chain of tween callbacks.
#include "KeyDoorLevel.h"

#include "engine/Tween.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"

namespace pt {

void KeyDoorLevel::startLevel() {
    // The boy stays scared-sounding to the end; nothing stops it.
    SoundManager::i->Play("boyscared");
}

Sequence KeyDoorLevel::Story(Object* o1, Object* o2) {
    PutPicksAway(o1, o2);
    Key->setActive(true);
    // The key is drawn facing away from the lock; the negative x turns it round. z 0 is harmless.
    Ref<KeyDoorLevel> self = this;
    story::scale(*Key, {-0.4f, 0.4f, 0}, 0.7f).onComplete([self] { self->KeyTurn(); });
    co_await wait(2.5f);

    SoundManager::i->Play("boyheal");
    co_await wait(1);

    story::move(*Boy, BoyEndPoint->position(), 0.4f);
    Ref<Object> door = OpenDoor.get();
    story::scale(*Boy, BoyEndPoint->localScale, 0.4f).onComplete([door] {
        // The open door swings shut behind the boy.
        story::scale(*door, {-1, 1, 0}, 0.5f);
    });
    co_await wait(2);

    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void KeyDoorLevel::KeyTurn() {
    SoundManager::i->Play("doorunlock");
    Ref<KeyDoorLevel> self = this;
    // Out to the lock and back in 0.3 s; the key ends where it started.
    story::localMove(*Key, {1.64f, -0.26f, 0}, 0.15f).setLoops(2, LoopType::Yoyo).onComplete([self] {
        story::fade(component<SpriteRenderer>(*self->Key), 0, 0.4f).onComplete([self] {
            SoundManager::i->Play("dooropen");
            self->CloseDoor->setActive(false);
            self->OpenDoor->setActive(true);
            story::scale(*self->OpenDoor, {1, 1, 1}, 0.7f).onComplete([self] {
                self->BoyAnimator->play("boythumbsup");
            });
        });
    });
}

void KeyDoorLevel::describe(TypeBuilder<KeyDoorLevel>& b) {
    describeShared(b);
    b.field("OpenDoor", &KeyDoorLevel::OpenDoor)
        .field("CloseDoor", &KeyDoorLevel::CloseDoor)
        .field("Key", &KeyDoorLevel::Key)
        .field("BoyAnimator", &KeyDoorLevel::BoyAnimator)
        .field("Boy", &KeyDoorLevel::Boy)
        .field("BoyEndPoint", &KeyDoorLevel::BoyEndPoint);
}

} // namespace pt
