// Progress: the solved-levels mask.
#include "Progress.h"

#include <cctype>

namespace pt {

// Turns scene names into level numbers and keeps the solved levels as bits of one stored int.
// isSolved reads through solvedMask, while markSolved checks the raw value against kMaxLevels
// itself.
int levelNumber(const std::string& name) {
    const std::string prefix = "Level";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    std::string digits = name.substr(prefix.size());
    if (digits.size() > 1 && digits[0] == '0') return -1;
    // At most two digits reach stoi, so it cannot overflow; "Level0" gives 0.
    if (digits.size() > 2) return -1;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    return std::stoi(digits);
}

int solvedMask(const Prefs& prefs, int levelCount) {
    int v = prefs.getInt(kLevelsSolvedKey);
    if (levelCount < 1 || levelCount > kMaxLevels) return 0;
    // With 5 levels the limit is 1 << 5 = 32: 31, all solved, passes and 32 reads as 0.
    if (v < 0 || v >= (1 << levelCount)) return 0;
    return v;
}

bool isSolved(const Prefs& prefs, int level, int levelCount) {
    if (level < 0 || level >= levelCount) return false;
    return (solvedMask(prefs, levelCount) >> level) & 1;
}

void markSolved(Prefs& prefs, int level) {
    if (level < 0 || level >= kMaxLevels) return;
    int v = prefs.getInt(kLevelsSolvedKey);
    if (v < 0 || v >= (1 << kMaxLevels)) v = 0; // a broken mask starts again from this level
    if (!(v >> level & 1)) prefs.setInt(kLevelsSolvedKey, v | (1 << level));
}

} // namespace pt
