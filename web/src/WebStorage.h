// The game's stores in the browser. Preferences and the stand-ins' stores are small JSON files;
// in the page they live in the virtual file system, and every file the game writes is copied at
// once into the browser's localStorage (synchronous, so a closed tab or a killed browser keeps
// it). At start the stored files are written back into their folder before anything opens them.
// When the browser refuses to store (private mode, quota), the game runs on, the page and the
// console say so once, and what was stored before is left as it was.
// Depends on web/src/pairtales.js.
#pragma once

#include <string>

namespace pt {

// Writes the stored files of folder `dir` back into the virtual file system and, when
// `persistent`, copies every later write of the game's stores into the browser's storage, and
// keeps the stored copy of a store found corrupt under the name it was moved aside to.
void webStorageRestore(const std::string& dir, bool persistent);

} // namespace pt
