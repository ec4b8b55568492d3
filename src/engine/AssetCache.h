// AssetCache: asset files parsed once and kept, by full path, so a second assets folder never
// gets the first folder's copy. Every cache registers itself; clearAssetCaches() empties them
// all, and the world runs it when it goes, so a file changed between worlds is read afresh.
// Depends on nothing.
#pragma once

#include <map>
#include <string>

namespace pt {

void clearAssetCaches();

class AssetCacheBase {
  public:
    AssetCacheBase();
    virtual ~AssetCacheBase();
    AssetCacheBase(const AssetCacheBase&) = delete;
    AssetCacheBase& operator=(const AssetCacheBase&) = delete;
    virtual void clear() = 0;
};

template <class T> class AssetCache : public AssetCacheBase {
  public:
    // The value for path, made by load(path) the first time (a throw caches nothing).
    template <class Load> T& get(const std::string& path, Load&& load) {
        auto it = byPath_.find(path);
        if (it != byPath_.end()) return it->second;
        return byPath_.emplace(path, load(path)).first->second;
    }
    void clear() override { byPath_.clear(); }

  private:
    std::map<std::string, T> byPath_;
};

} // namespace pt
