// House adverts.
#include "HouseAds.h"

#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/core/Links.h"
#include "game/core/Need.h"
#include "platform/Url.h"

namespace pt {

// ad1 names the preference that holds the index of the image shown last; each start moves it on by
// one and wraps at the end. With three images a stored 0 shows image 1, then 2, then 0.
void gifAds::LoadAD() {
    auto& prefs = world().prefs;
    int n = int(AdsImages.size());
    int counter = prefs.getCount(ad1);
    if (counter < n - 1) {
        prefs.setInt(ad1, counter + 1);
        numberAD = counter + 1;
    } else {
        // numberAD is not written on the wrap: the first image shows because the field starts at
        // 0.
        prefs.setInt(ad1, 0);
    }
    at(AdsImages, size_t(numberAD), "AdsImages")->setActive(true);
}

void gifAds::describe(TypeBuilder<gifAds>& b) {
    b.field("AdsImages", &gifAds::AdsImages).field("ad1", &gifAds::ad1).field("numberAD", &gifAds::numberAD);
}

void VideoAdsScript::awake() {
    // With no entry named, the links set in the scene stay as they are.
    if (link.empty()) return;
    Android_Link = pt::link({"houseAds", link, "android"});
    IOS_Link = pt::link({"houseAds", link, "ios"});
}

void VideoAdsScript::OpenURL() {
    _link = Android_Link;
    openUrl(_link);
    logInfo("clicked");
}

void VideoAdsScript::describe(TypeBuilder<VideoAdsScript>& b) {
    b.field("Android_Link", &VideoAdsScript::Android_Link)
        .field("IOS_Link", &VideoAdsScript::IOS_Link)
        .field("link", &VideoAdsScript::link)
        .readOnly("_link", &VideoAdsScript::_link)
        .op("OpenURL", &VideoAdsScript::OpenURL);
}

} // namespace pt
