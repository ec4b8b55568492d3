// SoundLength: how long a sound file lasts, from its headers: RIFF/WAVE (the synthesiser's
// clips on the desktop) and Ogg Vorbis (the web build's). The audio backend plays the samples;
// this only reads their length, so the headless run knows when a one-shot sound has ended.
// Depends on nothing.
#pragma once

#include <string>

namespace pt {

// Seconds of sound in file, by its extension (.ogg, otherwise WAVE); 0 when it cannot be read
// or is not such a file. why, when given, is set to what is wrong with a file that is there but
// cannot be read (a FIFO, too large).
double soundSeconds(const std::string& file, std::string* why = nullptr);

} // namespace pt
