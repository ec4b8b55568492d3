// Check: the content lint.
#include "Check.h"

#include "ScreenCheck.h"

#include "engine/Backend.h"
#include "engine/Checked.h"
#include "engine/Components.h"
#include "engine/DataFolder.h"
#include "engine/Physics2D.h"
#include "engine/Registry.h"
#include "engine/Strings.h"
#include "engine/World.h"
#include "engine/backend/Offscreen.h"
#include "game/core/GameManager.h"
#include "game/core/LevelEssentials.h"
#include "game/core/LevelList.h"
#include "game/core/Links.h"
#include "game/core/SafeArea.h"
#include "game/effects/ButtonEffect.h"
#include "game/feedback/SoundManager.h"
#include "platform/AdMediation.h"
#include "platform/ConsentService.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unistd.h>

namespace pt {

namespace fs = std::filesystem;

namespace {

// Lints the game's data folder and turns the result into an exit code. runCheck parses the build
// list, templates, clips and links, checks the string tables, then loads each scene of the build
// list into a fresh World per language and hands it to SceneCheck; later passes lay the scenes and
// the platform's cards out at several screen shapes. Findings flow into one Report, which drops
// repeats and remembers whether anything was wrong or unparsable. Origins decides which file a
// finding blames. The passes share process-wide state, namely the current language, the advert and
// consent services and a scratch folder, so their order matters.
struct Report {
    explicit Report(std::ostream& o) : out(o) {}
    std::ostream& out;
    std::set<std::string> seen; // a template's problem is told once, not once per scene
    bool problems = false, broken = false;
    // The whole printed line is the key for repeats, so the same fault in the same file and at the
    // same path is told once even when several scenes, languages or shapes run into it. A finding
    // whose wording differs, by its measured pixels for instance, counts as a new one.
    void problem(const std::string& file, const std::string& path, const std::string& what) {
        std::string line = file + ": " + (path.empty() ? "" : path + ": ") + what;
        if (!seen.insert(line).second) return;
        out << line << "\n";
        problems = true;
    }
    // Sets broken rather than problems, because runCheck gives an unparsable file its own exit
    // code, which outranks ordinary findings.
    void unparsable(const std::string& file, const std::string& what) {
        out << file << ": does not parse: " << what << "\n";
        broken = true;
    }
};

// Line breaks become '|' to keep a finding on one output line: a label of "Tap" over "here" prints
// as "Tap|here".
std::string q(const std::string& s) {
    std::string q = s;
    for (auto& c : q)
        if (c == '\n') c = '|';
    return "\"" + q + "\"";
}

// Rounds to the nearest whole pixel, halves away from zero: 12.5 prints as 13 and -0.4 as 0.
std::string px(float v) {
    return std::to_string(int(std::lround(v)));
}

// A JSON file of the data folder, through the checked reader; null when it cannot be read or
// does not parse (no reason given).
std::optional<nlohmann::json> readJson(const std::string& file, std::string* why = nullptr) {
    // The reader refuses by status instead of throwing, and parse() throws; both end as an empty
    // optional, with the reason in why if the caller passed one.
    ReadResult r = readRegular(file, kMaxDataJsonBytes);
    if (r.status != ReadStatus::Ok) {
        if (why)
            *why = "cannot read it: " +
                   (r.status == ReadStatus::Missing ? std::string("there is no such file") : r.why);
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(r.text);
    } catch (const nlohmann::json::exception& e) {
        // The parser's message can quote bytes of the file, so it goes through printable() before
        // it reaches the report.
        if (why) *why = printable(e.what());
        return std::nullopt;
    }
}

// Use this where a bad file should be reported, and plain readJson where another pass has already
// told it. On failure out is left as it was.
bool parses(const std::string& file, Report& rep, nlohmann::json* out = nullptr) {
    std::string why;
    auto j = readJson(file, &why);
    if (!j) {
        rep.unparsable(file, why);
        return false;
    }
    if (out) *out = std::move(*j);
    return true;
}

// "" when the name's file is there, else what is wrong: it is missing, or the name leaves its folder.
std::string namedFileProblem(const char* folder, const std::string& name, const std::string& file) {
    // The name is judged before the disk is touched. "missing" is a fixed answer that callers
    // compare against to put their own wording in its place, so changing that word means changing
    // spriteProblem, soundClipProblem and checkController too.
    if (std::string why = assetNameProblem(name); !why.empty())
        return "the name " + q(printable(name)) + " cannot name a file of " + folder + "/: " + why;
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined reads as missing.
    return fs::exists(file, ec) ? "" : "missing";
}

std::string spriteProblem(const std::string& name) {
    std::string why = namedFileProblem("sprites", name, assetPath("sprites/" + name + ".png"));
    return why == "missing" ? "no sprite " + q(name) : why;
}

std::string soundClipProblem(const std::string& clip) {
    // Only the verdict on the name is wanted from this call. "missing" here means that the name
    // itself passed, and the file is then looked for at the path soundAssetPath gives, which need
    // not be built the way sprite paths are.
    if (std::string why = namedFileProblem("sounds", clip, ""); why != "missing") return why;
    std::error_code ec;
    return fs::exists(soundAssetPath(clip), ec) ? "" : "no sound clip " + q(clip);
}

// Where an object was written: the template file for the roots a scene takes from templates.
struct Origins {
    std::string sceneFile;
    std::map<std::string, std::string> rootFile; // root name -> template file
    // Climbs to the topmost parent and looks that root up by name, so everything below a
    // template's root is blamed on the template file. A root not in the map belongs to the scene
    // file.
    std::string of(const Object& o) const {
        const Object* r = &o;
        while (r->parent())
            r = r->parent();
        auto it = rootFile.find(r->name);
        return it == rootFile.end() ? sceneFile : it->second;
    }
};

// An operation TYPE.OPERATION that a button or an animation event calls on target.
void checkCall(Report& rep, const std::string& file, const Object& o, const std::string& where,
               const std::string& call, const Object* target) {
    // Splits at the first dot: "DragAndDrop.Tap" gives type DragAndDrop and operation Tap. Without
    // a dot there is no type to find, and the call is reported as having no such component type.
    // The checks run from type to operation to target and stop at the first failure, since each
    // needs the one before.
    size_t dot = call.find('.');
    const TypeInfo* t = dot == std::string::npos ? nullptr : Registry::get().find(call.substr(0, dot));
    if (!t) {
        rep.problem(file, o.path(), where + " calls " + q(call) + ": no such component type");
        return;
    }
    if (!t->op(call.substr(dot + 1))) {
        rep.problem(file, o.path(),
                    where + " calls " + q(call) + ": '" + t->name + "' has no such operation");
        return;
    }
    // A null target skips this test; the type and the operation have been verified by then.
    if (target && !target->getComponent(*t))
        rep.problem(file, o.path(),
                    where + " calls " + q(call) + " on " + target->path() + ", which has no " + t->name);
}

void checkSprite(Report& rep, const std::string& file, const Object& o, const std::string& field,
                 const std::string& name) {
    // An empty name means that no picture is set, which is allowed.
    if (name.empty()) return;
    if (std::string why = spriteProblem(name); !why.empty()) rep.problem(file, o.path(), field + ": " + why);
}

// An animator's controller: it exists, its sprite keys name sprites, its events name operations.
void checkController(Report& rep, const std::string& file, const Animator& a) {
    if (a.controller.empty()) return;
    std::string clipFile = assetPath("clips/" + a.controller + ".json");
    if (std::string why = namedFileProblem("clips", a.controller, clipFile); !why.empty()) {
        rep.problem(file, a.object().path(),
                    "Animator.controller: " + (why == "missing" ? "no clip " + q(a.controller) : why));
        return;
    }
    auto parsed = readJson(clipFile);
    if (!parsed) return; // told once by the parse pass
    const nlohmann::json& j = *parsed;
    // The shape is tested before every access because operator[] on a const json object is
    // undefined for an absent key. A clip file of another shape is passed over without a finding.
    if (!j.is_object() || !j.contains("states") || !j["states"].is_object()) return;
    for (auto& [state, clip] : j["states"].items()) {
        // value() throws on anything but an object, so other entries are skipped first. A sprite
        // key counts only as a two-element array whose second element is a string, the sprite's
        // name.
        if (!clip.is_object()) continue;
        for (auto& t : clip.value("tracks", nlohmann::json::array()))
            if (t.is_object() && t.value("prop", "") == "sprite" && t.contains("keys") &&
                t["keys"].is_array())
                for (auto& k : t["keys"])
                    if (k.is_array() && k.size() == 2 && k[1].is_string())
                        if (std::string why = spriteProblem(k[1].get<std::string>()); !why.empty())
                            rep.problem(clipFile, "/states/" + state, why);
        // Events are resolved against the object that carries the animator, so the finding names
        // that object as well as the clip file. The sprite findings above name only the clip and
        // state, and so appear once however many objects share the controller.
        for (auto& e : clip.value("events", nlohmann::json::array()))
            if (e.is_object() && e.contains("call") && e["call"].is_string())
                checkCall(rep, clipFile + " (on " + a.object().path() + ")", a.object(),
                          "event of state " + state, e["call"].get<std::string>(), &a.object());
    }
}

// The matrix of a UI object as laid out at rest: scales of 0 (a button that pops in later)
// count as 1.
Affine restMatrix(const Object& o) {
    // Goes from the object up to, but not including, its canvas, putting each parent's matrix on
    // the left. The result maps the object's own points into the canvas.
    Affine m;
    for (const Object* p = &o; p && !p->getComponent<Canvas>(); p = p->parent()) {
        Vec3 s = p->localScale;
        // With a scale of 0 the rectangle would shrink to a point and pass the bounds test
        // wherever the full-size button would end up.
        if (s.x == 0) s.x = 1;
        if (s.y == 0) s.y = 1;
        m = Affine::trs(p->localPosition, p->localEuler.z, s) * m;
    }
    // Turns canvas coordinates, with the origin in the centre and y up, into screen coordinates
    // with the origin at the top left and y down. On a 1080 x 1920 screen, canvas point (0, 100)
    // lands at (540, 860).
    return Affine{1, 0, 0, -1, kScreenW / 2, kScreenH / 2} * m;
}

ScreenRect restRect(const Object& o, Vec2 size) {
    return screenRect(restMatrix(o), {0, 0}, size);
}

std::string rectText(const ScreenRect& r) {
    return "x " + px(r.x0) + ".." + px(r.x1) + ", y " + px(r.y0) + ".." + px(r.y1);
}

const char* edgeName(int edge) {
    return edge == 0 ? "top" : "bottom";
}

// Recognises an item by what pressing it calls, not by its name or tag. The suffix
// ".ObjectSelectFun" is 16 characters long and the call must be longer, so an operation of that
// name on any component type matches, while a bare suffix with no type does not.
bool isItemButton(const Object& o) {
    if (auto* b = o.getComponent<Button>())
        for (auto& cb : b->onClick)
            if (cb.call.size() > 16 && cb.call.compare(cb.call.size() - 16, 16, ".ObjectSelectFun") == 0)
                return true;
    if (auto* pe = o.getComponent<PointerEvents>())
        for (auto& cb : pe->onPointerDown)
            if (cb.call == "DragAndDrop.Tap") return true;
    return false;
}

// The tap area of an item: its button's image, or a world item's collider.
bool itemRect(const Object& o, ScreenRect& out) {
    // The image wins when an object has both. out is written only when the result is true, so
    // callers must test that first.
    if (auto* img = o.getComponent<Image>()) {
        out = screenRect(o, {0, 0}, img->size);
        return true;
    }
    if (auto* box = o.getComponent<BoxCollider2D>()) {
        out = screenRect(o, box->offset, box->size);
        return true;
    }
    return false;
}

// Checks one loaded scene in the current language. It holds references only, so the report, frame,
// origins and world must outlive it, and the world must already have taken a step, because
// guideTexts reads the labels that the level's start fills.
class SceneCheck {
  public:
    SceneCheck(Report& rep, OffscreenFrame& text, const Origins& org, World& w)
        : rep_(rep), text_(text), org_(org), w_(w) {}

    // Everything, in English; in another language only what its texts change.
    void run(bool firstLanguage) {
        // One walk gives a list that the passes below share; banner goes over it several times.
        std::vector<Object*> all;
        w_.forEachObject([&](Object& o) { all.push_back(&o); });
        for (Object* o : all)
            keys(*o);
        for (Object* o : all)
            texts(*o);
        guideTexts();
        // Names, positions and banner overlaps do not hang on the language, so they are checked on
        // one turn only. runCheck passes true for "en".
        if (!firstLanguage) return;
        for (Object* o : all)
            names(*o);
        for (Object* o : all)
            onScreen(*o);
        banner(all);
    }

  private:
    // "" when the text fits the label's box at its font size, else how it does not.
    std::string misfit(const Text& t, const std::string& text, const std::string& box) {
        // measureText is given the box's width and answers with the room the text needs and,
        // through lines, the number of lines. An outline counts as soon as its alpha is above 0.
        int lines = 0;
        Vec2 need = text_.measureText(text, t.fontSize, t.outline.a > 0, t.size.x, lines);
        if (need.x < 0) return ""; // no font on this machine: nothing to measure with
        // One pixel of slack on each axis absorbs rounding: a 300 px wide box accepts a need of
        // 301 but not 302.
        if (need.x <= t.size.x + 1 && need.y <= t.size.y + 1) return "";
        const std::string& lang = strings().language().code;
        return q(text) + (lang == "en" ? "" : " (" + lang + ")") + " does not fit " + box + " at " +
               std::to_string(t.fontSize) + " px: needs " + px(need.x) + " x " + px(need.y) + " in " +
               std::to_string(lines) + " line" + (lines == 1 ? "" : "s") + ", the box is " + px(t.size.x) +
               " x " + px(t.size.y);
    }

    void texts(const Object& o) {
        auto* t = o.getComponent<Text>();
        if (!t || t->text.empty()) return;
        // The title labels are filled by each level; their texts are checked against the level.
        if (GameManager::instance &&
            (t == GameManager::instance->LevelTitle.get() || t == GameManager::instance->LevelName.get()))
            return;
        if (auto m = misfit(*t, t->text, "its box"); !m.empty())
            rep_.problem(org_.of(o), o.path(), "text " + m);
    }

    // Each level's guide and name, in the manager's title banner.
    void guideTexts() {
        auto* le = w_.findFirst<LevelEssentials>();
        GameManager* gm = GameManager::instance.get();
        if (!le || !gm) return;
        // The box belongs to the manager's label but the words come from the level, so the finding
        // names the level's file and the LevelEssentials field that has to change.
        const std::string file = org_.of(le->object());
        for (auto [label, field] :
             {std::pair{gm->LevelTitle.get(), "LevelGuide"}, {gm->LevelName.get(), "LevelName"}}) {
            const std::string value = label ? label->text : "";
            if (!label) continue;
            if (auto m = misfit(*label, value, label->object().path()); !m.empty())
                rep_.problem(file, le->object().path(), std::string("LevelEssentials.") + field + " " + m);
        }
    }

    // A label's string id, and a level's guide, are ids of the English table.
    void keys(const Object& o) {
        if (strings().ids().empty()) return; // a data folder without tables: nothing to look up
        // Goes by the present flag and ignores the returned text, since an id can exist without
        // one.
        auto known = [](const std::string& id) {
            bool present = false;
            strings().entry("en", id, &present);
            return present;
        };
        if (auto* t = o.getComponent<Text>(); t && !t->key.empty() && !known(t->key))
            rep_.problem(org_.of(o), o.path(),
                         "Text.key " + q(t->key) + ": no such string id in " + strings().fileOf("en"));
        // An empty Text.key is passed over as a label without an id, but LevelGuide is looked up
        // whatever it holds: each level needs a guide that the English table knows.
        if (auto* le = o.getComponent<LevelEssentials>(); le && !known(le->LevelGuide))
            rep_.problem(org_.of(o), o.path(),
                         "LevelEssentials.LevelGuide " + q(le->LevelGuide) + ": no such string id in " +
                             strings().fileOf("en"));
    }

    void names(const Object& o) {
        const std::string file = org_.of(o);
        if (auto* c = o.getComponent<Image>()) checkSprite(rep_, file, o, "Image.sprite", c->sprite);
        if (auto* c = o.getComponent<SpriteRenderer>())
            checkSprite(rep_, file, o, "SpriteRenderer.sprite", c->sprite);
        if (auto* c = o.getComponent<ParticleSystem>())
            checkSprite(rep_, file, o, "ParticleSystem.sprite", c->sprite);
        if (auto* c = o.getComponent<ButtonEffect>()) {
            checkSprite(rep_, file, o, "ButtonEffect.AfterTap", c->AfterTap);
            checkSprite(rep_, file, o, "ButtonEffect.BeforeTap", c->BeforeTap);
        }
        // The pairs hold pointers to the manager's fields, which spares copying the strings and
        // keeps each field's name beside its value for the finding.
        if (auto* c = o.getComponent<GameManager>())
            for (auto [f, v] : {std::pair{"SoundsEnabledSprite", &c->SoundsEnabledSprite},
                                {"SoundsDisabledSprite", &c->SoundsDisabledSprite},
                                {"MusicEnabledSprite", &c->MusicEnabledSprite},
                                {"MusicDisabledSprite", &c->MusicDisabledSprite},
                                {"VibrationEnabledSprite", &c->VibrationEnabledSprite},
                                {"VibrationDisabledSprite", &c->VibrationDisabledSprite}})
                checkSprite(rep_, file, o, std::string("GameManager.") + f, *v);
        if (auto* c = o.getComponent<LevelList>())
            for (auto& p : c->pictures)
                checkSprite(rep_, file, o, "LevelList.pictures", p);
        if (auto* c = o.getComponent<Animator>()) checkController(rep_, file, *c);
        if (auto* c = o.getComponent<SoundManager>()) {
            std::set<std::string> names;
            for (auto& s : c->sounds) {
                // insert() reports false from the second use of a name on. The repeated entry
                // still has its clip checked below.
                if (!names.insert(s.name).second)
                    rep_.problem(file, o.path(), "sound " + q(s.name) + " is listed twice");
                if (std::string why = soundClipProblem(s.clip); !why.empty())
                    rep_.problem(file, o.path(), "sound " + q(s.name) + ": " + why);
            }
        }
        if (auto* c = o.getComponent<Button>())
            for (auto& cb : c->onClick)
                checkCall(rep_, file, o, "Button.onClick", cb.call, cb.target.get());
        if (auto* c = o.getComponent<PointerEvents>())
            for (auto& cb : c->onPointerDown)
                checkCall(rep_, file, o, "PointerEvents.onPointerDown", cb.call, cb.target.get());
    }

    // UI pictures and labels stay on the 1080 x 1920 screen.
    void onScreen(const Object& o) {
        // Objects outside a canvas are placed in the world, where these screen bounds do not
        // apply.
        if (!canvasOf(o)) return;
        Vec2 size{0, 0};
        // The image's size is taken when an object has both an image and a text. Labels that are
        // empty at this moment show nothing and are skipped.
        if (auto* img = o.getComponent<Image>())
            size = img->size;
        else if (auto* t = o.getComponent<Text>(); t && !t->text.empty())
            size = t->size;
        else
            return;
        ScreenRect r = restRect(o, size);
        // Again one pixel of slack: a right edge at 1081 passes and one at 1082 is reported. The
        // rectangle is the one at rest, so a button that has yet to pop in is judged at full size.
        if (r.x0 < -1 || r.y0 < -1 || r.x1 > 1081 || r.y1 > 1921)
            rep_.problem(org_.of(o), o.path(), "lies outside the 1080 x 1920 screen (" + rectText(r) + ")");
    }

    // With a banner at each edge, as the safe areas move things: no item and no hint hand, in
    // any cell its panel can shuffle it into, inside the strip.
    void banner(const std::vector<Object*>& all) {
        std::vector<SafeArea*> areas;
        std::vector<GridLayout*> grids;
        for (Object* o : all) {
            if (auto* s = o->getComponent<SafeArea>()) areas.push_back(s);
            if (auto* g = o->getComponent<GridLayout>()) grids.push_back(g);
        }
        std::vector<Object*> hands;
        // Entries of HandIndicators may be null and are left out.
        if (auto* le = w_.findFirst<LevelEssentials>())
            for (auto& h : le->HandIndicators)
                if (h) hands.push_back(&h->object());
        // Edge 0 is the top and 1 the bottom, as in edgeName. The safe areas move first and the
        // grids are laid out after them, so the cells are measured where this banner leaves them.
        for (int edge : {0, 1}) {
            for (SafeArea* s : areas)
                s->apply(edge);
            for (GridLayout* g : grids)
                g->apply();
            ScreenRect strip = bannerStrip(edge);
            std::string tail = std::string(" falls inside the ") + edgeName(edge) + " banner strip";
            for (Object* o : all) {
                ScreenRect r;
                // The order of the conditions matters: itemRect fills r, and only its success
                // makes the overlap test meaningful.
                if (isItemButton(*o) && itemRect(*o, r) && r.overlaps(strip))
                    rep_.problem(org_.of(*o), o->path(), "item button (" + rectText(r) + ")" + tail);
            }
            for (Object* hand : hands) {
                auto* img = hand->getComponent<Image>();
                Object* button = hand->parent();
                if (!img || !button) continue;
                // The hand goes with its button into any cell of the panel.
                std::vector<Object*> cells{button};
                // The button's own cell comes first in the list, so a hand that overlaps where it
                // already is gets reported without naming a cell. The panel's children include the
                // button again, which only repeats that test.
                if (Object* panel = button->parent(); panel && panel->getComponent<GridLayout>())
                    for (size_t i = 0; i < panel->childCount(); ++i)
                        cells.push_back(panel->child(i));
                // The button is really moved through the cells, and the hand follows as its child.
                // Its position has to be put back before the next hand or edge is measured,
                // otherwise those would see a layout that the scene never has.
                Vec3 home = button->localPosition;
                for (Object* cell : cells) {
                    button->localPosition = cell->localPosition;
                    ScreenRect r = screenRect(*hand, {0, 0}, img->size);
                    if (r.overlaps(strip)) {
                        rep_.problem(org_.of(*hand), hand->path(),
                                     "hint hand (" + rectText(r) +
                                         (cell == button ? "" : ", in the cell of " + cell->name) + ")" +
                                         tail);
                        // One overlapping cell is enough for a finding, so a hand yields at most
                        // one per edge. The break leaves only the cell loop, and the button's
                        // position is still restored.
                        break;
                    }
                }
                button->localPosition = home;
            }
        }
        // Puts the layout back to the banner edge in force, in the same order of areas before
        // grids.
        for (SafeArea* s : areas)
            s->apply(bannerEdgeNow());
        for (GridLayout* g : grids)
            g->apply();
    }

    Report& rep_;
    OffscreenFrame& text_;
    const Origins& org_;
    World& w_;
};

// Maps each templated root's name to its template file, working from the scene's JSON because a
// loaded object does not say here where it came from. Entries of an unexpected shape are skipped,
// and their objects then count as the scene's own.
Origins originsOf(const std::string& sceneFile, const nlohmann::json& scene) {
    Origins org;
    org.sceneFile = sceneFile;
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) return org;
    for (auto& o : scene["objects"]) {
        if (!o.is_object() || !o.contains("template") || !o["template"].is_string()) continue;
        std::string tmpl = o["template"];
        if (!assetNameProblem(tmpl).empty()) continue; // the scene's load says so
        std::string file = assetPath("templates/" + tmpl + ".json");
        // A name written in the scene overrides the template's, so the template is opened only
        // when the scene gives none. An entry with template "Panel" and name "Shop" maps "Shop" to
        // templates/Panel.json; with no name in either file nothing is mapped.
        std::string name = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "";
        if (name.empty())
            if (auto t = readJson(file);
                t && t->is_object() && t->contains("name") && (*t)["name"].is_string())
                name = (*t)["name"].get<std::string>();
        if (!name.empty()) org.rootFile[name] = file;
    }
    return org;
}

// Pads to at least four hex digits: 0xE9 gives U+00E9, and 0x1F600 keeps its five digits as
// U+1F600.
std::string codePoint(uint32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
    return hex;
}

// Every language's table: each English id there, or null (English on purpose); no id that English
// lacks; every text drawable by its font.
void checkTables(Report& rep, OffscreenFrame& text) {
    Strings& st = strings();
    std::vector<std::string> ids = st.ids();
    std::set<std::string> english(ids.begin(), ids.end());
    for (auto& lang : st.languages()) {
        const std::string file = st.fileOf(lang.code);
        for (auto& id : ids) {
            // Tells an absent id from one set to null: both may come without a text, but only the
            // absent one is a finding.
            bool present = false;
            auto t = st.entry(lang.code, id, &present);
            if (!present)
                rep.problem(file, id, "missing (write the text, or null to show the English on purpose)");
            if (id.rfind(Strings::kSpoken, 0) == 0) continue; // heard through a screen reader, never drawn
            // Where the language has no text of its own the English one is judged instead.
            std::string shown = t ? *t : *st.entry("en", id);
            // Puts all ten digits in place of {n}, so whatever number is filled in later has been
            // tested: "{n} left" is judged as "0123456789 left".
            if (size_t at = shown.find("{n}"); at != std::string::npos) shown.replace(at, 3, "0123456789");
            for (uint32_t c : text.missingGlyphs(shown))
                rep.problem(file, id, "no glyph for " + codePoint(c) + " in the font that draws " + q(shown));
        }
        // The reverse direction finds ids that English does not have, such as one left behind
        // after a rename.
        for (auto& id : st.ids(lang.code))
            if (!english.count(id)) rep.problem(file, id, "not an id of " + st.fileOf("en"));
        for (uint32_t c : text.missingGlyphs(lang.name))
            rep.problem(st.fileOf("languages"), lang.code, "no glyph for " + codePoint(c) + " in its name");
    }
}

// Loads scene `name` into `w` as a fresh start would: on `backend`'s screen, with new preferences
// and advert settings in the scratch folder, and one step taken (starts run: a level fills the
// manager's title banner). A scene that cannot be built throws SceneError.
void loadScratch(World& w, Backend* backend, const fs::path& scratch, const std::string& buildFile,
                 const std::string& name) {
    std::error_code ec;
    // The world gets its backend and screen size before anything is loaded, so that the scene
    // starts on the right screen.
    w.backend = backend;
    w.refreshScreen();
    // The scratch folder serves every load of the run. Without this removal, preferences saved by
    // one scene would carry over into the next; a file that is not there is no error.
    fs::remove(scratch / "prefs.json", ec);
    w.prefs.open((scratch / "prefs.json").string());
    AdMediation::Instance().configure("", (scratch / "ads-sdk.json").string());
    w.loadBuildList(buildFile);
    w.loadNow(name);
    w.step(1.0 / 60);
}

// Every scene laid out at each shape of today's screens: what can be pressed and read there.
// Each scene at every shape in turn, so the frame that judges the texts' contrast decodes its
// sprites once a scene.
void checkShapes(Report& rep, OffscreenFrame& frame, const std::vector<std::string>& scenes,
                 const std::string& buildFile, const fs::path& scratch) {
    // One backend per shape, made once and reused for every scene. The index must match
    // kCheckShapes, as the loop below uses one i for both.
    std::vector<std::unique_ptr<Backend>> backends;
    for (const CheckShape& shape : kCheckShapes) {
        std::string err;
        backends.push_back(makeBackend(true, err, shape.w, shape.h));
    }
    for (const std::string& name : scenes) {
        std::string file = assetPath("scenes/" + name + ".json");
        nlohmann::json sj;
        if (!parses(file, rep, &sj)) continue;
        Origins org = originsOf(file, sj);
        for (size_t i = 0; i < std::size(kCheckShapes); ++i) {
            // A new World per shape keeps one layout from leaking into the next.
            World w;
            try {
                loadScratch(w, backends[i].get(), scratch, buildFile, name);
            } catch (const SceneError&) {
                // Leaves the shape loop altogether, since a scene that cannot be built is not
                // retried at the other shapes.
                break; // told by the first pass
            }
            int fw = 0, fh = 0;
            contrastFrameSize(kCheckShapes[i], fw, fh);
            frame.resize(fw, fh);
            checkScreenShape(
                w, kCheckShapes[i],
                [&](const Object& o, const std::string& what) { rep.problem(org.of(o), o.path(), what); },
                &frame);
        }
    }
}

// The cards the platform builds in code, over the build list's first scene at each shape and in
// every language: the consent form, an interstitial and a rewarded video. A finding names the
// card's kind where a scene's names its file.
void checkCards(Report& rep, OffscreenFrame& frame, const std::string& scene, const std::string& buildFile,
                const fs::path& scratch) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before configure() reads it.
    std::ofstream(scratch / "consent-config.json") << R"({"autoAnswer": "none"})";
    // root is the path where the opened card is looked up, and close must undo what open did,
    // because the cards follow one another in the same world.
    struct Card {
        const char* kind;
        const char* root;
        bool bannerBeneath; // the consent form is drawn over any banner
        std::function<void()> open, close;
    };
    AdMediation& ads = AdMediation::Instance();
    ConsentService& consent = ConsentService::Instance();
    const Card cards[] = {
        {"consent form", "/ConsentForm", false, [&] { consent.Show(ConsentForm{1}, nullptr); },
         [&] { consent.decide(false); }},
        {"advert card", "/AdCard", true, [&] { ads.showInterstitial(0); }, [&] { ads.closeCard(false); }},
        {"rewarded advert card", "/AdCard", true, [&] { ads.showRewarded(0, nullptr); },
         [&] { ads.closeCard(false); }},
    };
    for (const CheckShape& shape : kCheckShapes) {
        std::string err;
        auto backend = makeBackend(true, err, shape.w, shape.h);
        World w;
        try {
            loadScratch(w, backend.get(), scratch, buildFile, scene);
        } catch (const SceneError&) {
            return; // told by the first pass
        }
        consent.configure((scratch / "consent-config.json").string(), (scratch / "consent.json").string());
        // initialize() is repeated until the service reports itself ready, so the adverts below
        // are not asked for before that.
        while (!AdMediation::isInitialized())
            ads.initialize();
        int fw = 0, fh = 0;
        contrastFrameSize(shape, fw, fh);
        frame.resize(fw, fh);
        for (auto& lang : strings().languages()) {
            // The language changes while the scene stays loaded; each card is opened afterwards
            // and given a step before it is judged.
            strings().setLanguage(lang.code);
            for (const Card& c : cards) {
                c.open();
                w.step(1.0 / 60); // shown, and its texts in the language
                if (Object* root = w.findPath(c.root))
                    checkCardShape(
                        w, shape, *root,
                        std::string(" with the ") + c.kind + " open" +
                            (lang.code == "en" ? "" : " (" + lang.code + ")"),
                        c.bannerBeneath,
                        [&](const Object& o, const std::string& what) {
                            rep.problem(c.kind, o.path(), what);
                        },
                        &frame);
                else
                    rep.problem(c.kind, c.root, "not on screen once opened at " + std::string(shape.name));
                // The card must be gone before the next one opens. Both advert cards live at
                // /AdCard, so a leftover from the first could be mistaken for the second.
                c.close();
                w.step(1.0 / 60);
            }
        }
    }
    // The language is shared by the whole process, so it is put back after the loop over
    // languages.
    strings().setLanguage("en");
}

} // namespace

// Returns 0 without findings, 1 when there are problems, and 2 when a file does not parse. An
// unreadable build list or string folder ends the run at once with 2, since the later passes
// depend on both.
int runCheck(std::ostream& out) {
    Report rep{out};
    const std::string buildFile = assetPath("scenes/build.json");
    nlohmann::json build;
    if (!parses(buildFile, rep, &build)) return 2;

    // Every file first: one that does not parse is told here, and its scenes are skipped.
    std::error_code ec;
    // Counts every .json file seen, parsed or not, for the closing line. A folder that cannot be
    // opened gives an empty iteration and a count of 0.
    std::map<std::string, int> files; // templates and clips read
    for (const char* dir : {"templates", "clips"})
        for (auto& e : fs::directory_iterator(assetPath(dir), ec))
            if (e.path().extension() == ".json") {
                parses(e.path().string(), rep);
                ++files[dir];
            }
    try {
        // Splits each line at its first ": ", which it relies on being there: "Home: not a link"
        // becomes path "Home" and problem "not a link".
        for (auto& line : linkProblems())
            rep.problem(linksFile(), line.substr(0, line.find(": ")), line.substr(line.find(": ") + 2));
    } catch (const std::runtime_error& e) {
        rep.unparsable(linksFile(), e.what());
    }

    std::string err;
    auto backend = makeBackend(true, err);
    OffscreenFrame text;
    try {
        // Called for its exception, with the result dropped: a bad table is caught here, ahead of
        // the passes that ask for the languages without a catch.
        strings().languages();
    } catch (const FileError& e) {
        rep.unparsable(assetPath("strings"), e.what());
        return 2;
    }
    checkTables(rep, text);
    // The process id keeps two runs at the same time out of each other's preferences and settings.
    fs::path scratch = fs::temp_directory_path() / ("pairtales-check-" + std::to_string(::getpid()));
    fs::create_directories(scratch, ec);
    std::vector<std::string> scenes;
    {
        // This world only reads the build list and is gone again before the scenes are loaded.
        World probe;
        try {
            probe.loadBuildList(buildFile);
        } catch (const std::exception& e) {
            rep.unparsable(buildFile, e.what());
            return 2;
        }
        scenes = probe.buildList();
    }
    for (auto& lang : strings().languages())
        for (const std::string& name : scenes) {
            // Set before the load, because the labels and the title banner are filled during
            // loading and the first step.
            strings().setLanguage(lang.code);
            std::string file = assetPath("scenes/" + name + ".json");
            nlohmann::json sj;
            if (!parses(file, rep, &sj)) continue;
            World w;
            try {
                loadScratch(w, backend.get(), scratch, buildFile, name);
            } catch (const SceneError& e) {
                std::string what = e.what();
                // The exception's text may already begin with the file name, which the report adds
                // itself. "a.json: bad tag" is cut to "bad tag", the 2 covering the colon and the
                // space.
                if (what.rfind(file + ": ", 0) == 0) what = what.substr(file.size() + 2);
                rep.problem(file, "", what);
                continue;
            }
            Origins org = originsOf(file, sj);
            SceneCheck(rep, text, org, w).run(lang.code == "en");
        }
    // The loop ends in whichever language is listed last, and the shape pass should read English.
    strings().setLanguage("en");
    checkShapes(rep, text, scenes, buildFile, scratch);
    // The guard is needed because scenes[0] does not exist for an empty build list.
    if (!scenes.empty()) checkCards(rep, text, scenes[0], buildFile, scratch);
    // The advert service was pointed at a file in the scratch folder, so it is reset before that
    // folder is deleted.
    AdMediation::Instance().reset();
    fs::remove_all(scratch, ec);
    // The last line says what was looked at and what came of it.
    out << "checked " << scenes.size() << " scenes of the build list, " << files["templates"]
        << " templates, " << files["clips"] << " clips and the links: "
        << (rep.broken     ? "files that do not parse"
            : rep.problems ? "problems found"
                           : "clean")
        << "\n";
    return rep.broken ? 2 : rep.problems ? 1 : 0;
}

} // namespace pt
