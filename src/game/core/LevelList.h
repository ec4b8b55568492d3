// LevelList: the menu's list of levels. Its button opens a panel of tiles Tile1 .. TileN, one per
// level scene of the build in play order, each with the level's number and a small picture of
// its problem. A solved level shows a gold star and is open; the current level ("CurrentLevel")
// and the one after a solved level are open; the others are locked, their pictures greyed: a tap
// shakes the tile, makes its lock jump and plays "locked", nothing loads. An open tile plays its level behind
// the loading bar (the manager's one level load). The close button and Back (Escape) close the panel.
#pragma once

#include "engine/Components.h"

#include <string>
#include <vector>

namespace pt {

template <class T> class TypeBuilder;

class LevelList : public Component {
  public:
    LevelList() { needs_ = kNeedsUpdate; }
    Ref<Object> panel;                 // shown while the list is open
    Ref<Object> grid;                  // the tiles are made under it, in play order
    std::vector<std::string> pictures; // a sprite per level, in play order
    Vec2 tileSize{190, 190};

    void Open();
    void Close();
    // Whether the level with this play index (0 for Level0) can be played from the list.
    bool isOpen(int level) const;

    void awake() override;
    void update() override;
    static void describe(TypeBuilder<LevelList>& b);

  private:
    void build();
    void refresh();
    void tapTile(int level);
    int countLevels() const;
    int levels_ = 0;
    std::vector<Ref<Object>> tiles_;
};

} // namespace pt
