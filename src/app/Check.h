// Check: `pairtales --check`, the content lint for whoever edits scenes. It loads every scene of
// the build list headless, one world each, and prints every problem on one line as
// `FILE: PATH: what`: a text that does not fit its box at its font size (wrapping included); a
// sprite, clip, template, sound or operation name that does not exist; an item button or hint
// hand inside a banner strip (either edge, every cell of a shuffled panel); a UI element outside
// the reference screen; a link that is not a web address. Then every scene again at the shapes of
// today's phones and a tablet (ScreenCheck.h): what can be pressed lies inside the safe screen,
// clear of the banner and of each other, at least 44 CSS pixels; every text at least 12. Returns the exit status: 0 clean,
// 1 problems found, 2 a file that does not parse.
// Depends on the engine, the game's types and the ad-mediation stand-in.
#pragma once

#include <ostream>

namespace pt {

int runCheck(std::ostream& out);

} // namespace pt
