// JeepFuelLevel: the jeep-fuel level. A girl beside a jeep that ran dry screams for help; the
// right pair brings a fuel can, the tank's lid flips open, fuel pours, the girl cheers and
// climbs in, and the jeep drives off.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class JeepFuelLevel : public PairSelection {
  public:
    Ref<Object> Lid;
    Ref<Object> FuelCane;
    Ref<Object> FuelLiquid; // its effect plays by itself whenever the object is activated
    Ref<Object> FuelGirl;
    Ref<Object> jeep;
    Ref<Object> jeeptireleft, jeeptireright;
    std::vector<Ref<SpriteRenderer>> Girlparts;

    // This level plays "magicspin" before the fly-ins and "matchtask" last in the opening.
    SpinSoundAt spinSoundAt() const override { return SpinSoundAt::BeforeFlyIns; }
    MatchSoundAt matchSoundAt() const override { return MatchSoundAt::AfterMagic; }

    static void describe(TypeBuilder<JeepFuelLevel>& b);

  protected:
    void startLevel() override;
    Sequence Story(Object* o1, Object* o2) override;

  private:
    void StartSound();
    Sequence waitMove();
    // (Re)starts the tyre animation set up in the scene, from its beginning.
    static void playTyre(Object& tyre);
};

} // namespace pt
