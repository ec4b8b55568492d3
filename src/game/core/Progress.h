// Progress: which levels the player has solved, kept under the preference key "LevelsSolved"
// as a bit mask (bit N: the level scene LevelN was completed at least once). "CurrentLevel"
// keeps its own meaning, the next level of the sequence. A stored mask that makes no sense
// (negative, or bits beyond the levels of the build) reads as nothing solved.
#pragma once

#include "engine/Prefs.h"

#include <string>

namespace pt {

inline constexpr const char* kLevelsSolvedKey = "LevelsSolved";
inline constexpr int kMaxLevels = 30; // the mask is one non-negative int

// N for a scene named "LevelN" (decimal, no sign, no leading zeros), -1 otherwise.
int levelNumber(const std::string& sceneName);
// The solved mask, or 0 when the stored value makes no sense for levelCount levels.
int solvedMask(const Prefs& prefs, int levelCount);
bool isSolved(const Prefs& prefs, int level, int levelCount);
// Records level N as solved (nothing for N outside 0 .. kMaxLevels - 1).
void markSolved(Prefs& prefs, int level);

} // namespace pt
