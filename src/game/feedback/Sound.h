// One named sound of the sound manager's list, as set up in the scene file.
#pragma once

#include "engine/Components.h"
#include "engine/Object.h"

#include <string>

namespace pt {

template <class S> struct Fields;

struct Sound {
    std::string name;
    std::string clip; // assets/sounds/CLIP.wav
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;
    Ref<AudioSource> source; // set by the sound manager; not edited
    static void describe(Fields<Sound>& f);
};

} // namespace pt
