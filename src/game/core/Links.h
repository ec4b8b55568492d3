// Links: the web addresses the game opens (the privacy policy, the house adverts' store pages),
// all in one file beside the scenes, assets/scenes/links.json:
//   { "privacyPolicy": URL, "houseAds": { NAME: { "android": URL, "ios": URL } } }
// They stay placeholders until the studio has its pages. Depends on the engine (asset paths, log).
#pragma once

#include <string>
#include <vector>

namespace pt {

// The address at a path of keys ({"houseAds", "bubblebay", "android"}); "" with a logged error
// when the file or the entry is missing or is not an http or https address.
std::string link(const std::vector<std::string>& keys);
// Problems of the links file, one a line ("PATH: what"), for the content check; throws
// std::runtime_error naming the file when it does not parse.
std::vector<std::string> linkProblems();
// The file's name, for messages.
std::string linksFile();

} // namespace pt
