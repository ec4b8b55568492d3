// HungryBoyLevel: the two tasks and the level end.
#include "HungryBoyLevel.h"

#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/feedback/SoundManager.h"
#include "game/feedback/VibrationManager.h"
#include "game/mechanics/DragAndDrop.h"

namespace pt {

// Two reactions feed one counter. BoyFoodFun and GirlJacketFun, registered by name as operations,
// each play their own animation and sound, raise taskCounter and hand over to CheckTasks, which
// starts LevelComplete on the second. In between, shouldTap is turned on for the first DragAndDrop
// found; with none found the helper does nothing.
static void setFirstActiveShouldTap(bool on) {
    if (auto* d = world().findFirst<DragAndDrop>(true)) d->shouldTap = on;
}

void HungryBoyLevel::start() {
    SoundManager::i->Play("boyhungry");
    GameManager::instance->setHintButton(false);
}

void HungryBoyLevel::BoyFoodFun() {
    logInfo("w");
    ++taskCounter;
    StarBurstBoy->setActive(true);
    VibrationManager::Instance().LightVibration();
    BoyHungryAnimator->play("boyhungryhappy");
    SoundManager::i->Play("boyfood");
    // The hunger sound begun in start is stopped here and not in GirlJacketFun, so helping the
    // girl first leaves it alone.
    SoundManager::i->Stop("boyhungry");
    // 0.3 s later the dropped item is gone, so this reaches another item.
    story::scale(*Donut, {0.8f, 0.8f, 1}, 0.3f).onComplete([] { setFirstActiveShouldTap(true); });
    CheckTasks();
}

void HungryBoyLevel::GirlJacketFun() {
    ++taskCounter;
    for (auto& piece : JacketPieces)
        piece->setActive(true);
    StarBurstGirl->setActive(true);
    GirlAnimator->play("coldhappygirl");
    SoundManager::i->Play("girllaugh");
    // Must come before CheckTasks: on the second task that call sets the flag to false, and
    // turning it on afterwards would undo that.
    setFirstActiveShouldTap(true);
    CheckTasks();
}

void HungryBoyLevel::CheckTasks() {
    // The count goes 0, 1, 2: the first task returns here, the second passes, and a later call
    // would return again, so the ending starts once.
    if (taskCounter != 2) return;
    setFirstActiveShouldTap(false);
    startSequence(*this, LevelComplete());
}

Sequence HungryBoyLevel::LevelComplete() {
    SelectionPanel->setActive(false);
    co_await wait(2);

    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void HungryBoyLevel::describe(TypeBuilder<HungryBoyLevel>& b) {
    b.field("BoyHungryAnimator", &HungryBoyLevel::BoyHungryAnimator)
        .field("Donut", &HungryBoyLevel::Donut)
        .field("StarBurstBoy", &HungryBoyLevel::StarBurstBoy)
        .field("StarBurstGirl", &HungryBoyLevel::StarBurstGirl)
        .readOnly("taskCounter", &HungryBoyLevel::taskCounter)
        .field("JacketPieces", &HungryBoyLevel::JacketPieces)
        .field("GirlAnimator", &HungryBoyLevel::GirlAnimator)
        .field("SelectionPanel", &HungryBoyLevel::SelectionPanel)
        .op("BoyFoodFun", &HungryBoyLevel::BoyFoodFun)
        .op("GirlJacketFun", &HungryBoyLevel::GirlJacketFun);
}

} // namespace pt
