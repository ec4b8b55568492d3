// MoveTrack: the scroll of one track piece, in the fixed step so it is the same at any frame rate.
#include "MoveTrack.h"

#include "CycleRaceLevel.h"
#include "engine/Registry.h"
#include "engine/World.h"

#include <cmath>

namespace pt {

constexpr float kTrackSpeed = 7; // units per second, along the piece's own X axis
constexpr float kTrackEnd = -15; // world X past which a piece is gone

void MoveTrack::start() {
    _CycleRaceLevel = world().findFirst<CycleRaceLevel>();
}

void MoveTrack::fixedUpdate() {
    if (_CycleRaceLevel->islevelend) return;
    Object& piece = object();
    Vec3 at = piece.position();
    if (at.x < kTrackEnd) {
        world().destroy(&piece);
        return;
    }
    // A step along the piece's own X axis, turned into world space.
    float step = -kTrackSpeed * World::fixedDeltaTime;
    float rad = piece.worldRotationZ() * 3.14159265f / 180;
    piece.setPosition({at.x + step * std::cos(rad), at.y + step * std::sin(rad), at.z});
}

void MoveTrack::describe(TypeBuilder<MoveTrack>& b) {
    b.readOnly("_CycleRaceLevel", &MoveTrack::_CycleRaceLevel);
}

} // namespace pt
