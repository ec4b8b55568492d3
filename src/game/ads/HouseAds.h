// House adverts: gifAds shows one of several advert images, a different one on each start, by
// a counter in the preference store; VideoAdsScript opens the advert's store link.
#pragma once

#include "engine/Object.h"

#include <string>
#include <vector>

namespace pt {

template <class T> class TypeBuilder;

class gifAds : public Component {
  public:
    std::vector<Ref<Object>> AdsImages;
    std::string ad1;
    int numberAD = 0;
    void start() override { LoadAD(); }
    static void describe(TypeBuilder<gifAds>& b);

  private:
    void LoadAD();
};

class VideoAdsScript : public Component {
  public:
    std::string Android_Link;
    std::string IOS_Link;
    // The entry of links.json ("houseAds") that fills both links when the advert starts.
    std::string link;
    void OpenURL();
    void awake() override;
    static void describe(TypeBuilder<VideoAdsScript>& b);

  private:
    std::string _link;
};

} // namespace pt
