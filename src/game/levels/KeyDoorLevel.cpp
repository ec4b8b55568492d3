// KeyDoorLevel: the key story and its chain of tween callbacks.
#include "KeyDoorLevel.h"

#include "engine/Tween.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"

namespace pt {

void KeyDoorLevel::startLevel() {
    // The boy stays scared-sounding to the end; nothing stops it.
    SoundManager::i->Play("boyscared");
}

Sequence KeyDoorLevel::Story(Object* o1, Object* o2) {
    doScale(*o1, {0, 0, 0}, 0.5f).setEase(Ease::Linear);
    Ref<Object> panel = selectionpanel.get();
    doScale(*o2, {0, 0, 0}, 0.5f).setEase(Ease::Linear).onComplete([panel] { panel->setActive(false); });
    Key->setActive(true);
    // The key is drawn facing away from the lock; the negative x turns it round. z 0 is harmless.
    Ref<KeyDoorLevel> self = this;
    doScale(*Key, {-0.4f, 0.4f, 0}, 0.7f).setEase(Ease::Linear).onComplete([self] { self->KeyTurn(); });
    co_await wait(2.5f);

    SoundManager::i->Play("boyheal");
    co_await wait(1);

    doMove(*Boy, BoyEndPoint->position(), 0.4f).setEase(Ease::Linear);
    Ref<Object> door = OpenDoor.get();
    doScale(*Boy, BoyEndPoint->localScale, 0.4f).setEase(Ease::Linear).onComplete([door] {
        // The open door swings shut behind the boy.
        doScale(*door, {-1, 1, 0}, 0.5f).setEase(Ease::Linear);
    });
    co_await wait(2);

    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void KeyDoorLevel::KeyTurn() {
    SoundManager::i->Play("doorunlock");
    Ref<KeyDoorLevel> self = this;
    // Out to the lock and back in 0.3 s; the key ends where it started.
    doLocalMove(*Key, {1.64f, -0.26f, 0}, 0.15f)
        .setEase(Ease::Linear)
        .setLoops(2, LoopType::Yoyo)
        .onComplete([self] {
            doFade(component<SpriteRenderer>(*self->Key), 0, 0.4f).setEase(Ease::Linear).onComplete([self] {
                SoundManager::i->Play("dooropen");
                self->CloseDoor->setActive(false);
                self->OpenDoor->setActive(true);
                doScale(*self->OpenDoor, {1, 1, 1}, 0.7f).setEase(Ease::Linear).onComplete([self] {
                    self->BoyAnimator->Play("boythumbsup");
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
