// The scenario-script language: the tokenizer, the command table, and the play of a script.
#include "Scenario.h"

#include "engine/Checked.h"
#include "engine/Components.h"
#include "engine/Registry.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <span>
#include <sstream>

namespace pt {

// Stores whatever strtod produced in out even when it returns false, so a caller uses out only
// after true. Empty text is refused up front: strtod would convert nothing and still leave end at
// the end of the text.
bool readNumber(const std::string& s, double& out) {
    if (s.empty() || s.find('\0') != std::string::npos) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a leftover value
    // would make a good number look bad.
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    // Words such as "inf" and "nan" parse to their end without an error, so only the isfinite test
    // turns them away.
    return end == s.c_str() + s.size() && errno == 0 && std::isfinite(out);
}

namespace {

// A word of a line; a quoted one ("...", with \ escaping the next character) is unquoted.
struct Token {
    std::string text;
    bool quoted = false;
};

// Cuts one line into words, left to right. A blank or comment-only line gives an empty list, which
// Script::parse skips. The where text only goes into the error for a string that is still open
// when the line ends.
std::vector<Token> tokenize(const std::string& line, const std::string& where) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Reached only where a word would start, so # opens a comment there but is an ordinary
        // character inside a word: a#b is one word.
        if (c == '#') break;
        if (c == '"') {
            Token t{"", true};
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // The escaped character is taken as it stands, so \" gives a quote and \n gives
                // the letter n, not a line break. A backslash that ends the line has nothing to
                // escape and falls through to plain text.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    t.text += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    t.text += line[i++];
                }
            }
            if (!closed) throw InputError(where + ": unterminated string");
            out.push_back(std::move(t));
            continue;
        }
        // A plain word runs to the next blank, so a quote mark in its middle is kept as text:
        // ["a"] stays one unquoted word, quote marks included.
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        out.push_back({line.substr(i, j - i)});
        i = j;
    }
    return out;
}

bool isNumber(const std::string& s) {
    double v = 0;
    return readNumber(s, v);
}

// A word that passes lets the commands call std::stod on it without an exception, and keeps
// SECONDS times fps bounded.
bool isSeconds(const std::string& s) {
    double v = 0;
    return readNumber(s, v) && v >= 0 && v <= kMaxSeconds;
}

// The whole token is a decimal integer that fits an int.
bool isInt(const std::string& s) {
    if (s.empty() || s.find('\0') != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    // Where long has 64 bits the range test does the work; where it has 32, strtol reports the
    // overflow through errno. Either way a later std::stoi on the same word cannot overflow.
    long v = std::strtol(s.c_str(), &end, 10);
    return end == s.c_str() + s.size() && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
}

bool isOneOf(const Token& t, const char* a, const char* b) {
    return t.text == a || t.text == b;
}

std::string show(const json& j) {
    return j.is_string() ? "\"" + j.get<std::string>() + "\"" : j.dump();
}

// Numbers match within 0.001, whether whole or not, and arrays match element by element with the
// same rule: [1,2.0004] equals [1,2], while [1,2.01] does not. Other kinds, objects included, need
// exact equality.
bool sameValue(const json& a, const json& b) {
    if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) <= 1e-3;
    if (a.is_array() && b.is_array()) {
        // Settles the length first, so the loop below can index b by a's positions.
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

using Operands = std::span<const std::string>;
using Words = std::span<const Token>;

} // namespace

// A script being played: the world it drives, its clock, and the command now running, which
// every error names.
class ScriptPlay {
  public:
    // Takes over the script but only refers to the world, which must outlive this play and the
    // steps it hands out.
    ScriptPlay(World& w, Script s, int fps) : world(w), fps(fps), script_(std::move(s)) {}
    std::optional<Step> next();

    [[noreturn]] void fail(const std::string& msg) const { throw InputError(where() + ": " + msg); }
    [[noreturn]] void expectFail(const std::string& expected, const std::string& got) const {
        throw ExpectFailed(where() + ": expected " + expected + ", got " + got);
    }
    // The object a PATH names: /Root/Child/... or a name unique among the loaded objects.
    Object* resolve(const std::string& path) const;
    // The screen point of the operands at `at`: X Y, or the screen centre of a PATH.
    Vec2 point(Operands a, size_t at) const;
    // A step of `frames` frames that queues e(frame) before each of them.
    template <class Event> Step pointer(long frames, Event e) const {
        // The step runs after this call has returned, so it keeps its own copy of e and a
        // reference to the world itself, not to this object. The frame number i starts at 0.
        return {frames, [&w = world, e](long i) { w.queuePointer(e(i)); }};
    }

    World& world;
    const int fps;

  private:
    // Needs a current command, so fail and expectFail may be called only once next() has set at_.
    std::string where() const { return script_.file + ":" + std::to_string(at_->line); }
    Script script_;
    size_t next_ = 0;
    // Points into script_.commands, so that list must not change during the play. Null until the
    // first next().
    const ScriptCommand* at_ = nullptr;
};

// One command of the language. A command of two words ("expect scene") is found by both; its
// operands are what follows them.
struct ScriptVerb {
    const char* name;
    const char* usage; // also what an error says after "usage: "
    const char* help;
    bool quotes;                   // may its operands be quoted strings?
    bool (*parse)(Words operands); // are they right? (when the script is read)
    Step (*run)(ScriptPlay& p, Operands operands);
};

namespace {

// A single word is accepted as a PATH whatever it looks like, and two words only as a pair of
// numbers. "press 540 960" is a point, "press 540" names an object called 540, and "press 540 x"
// is refused.
bool pointArgs(Words a) {
    return a.size() == 1 || (a.size() == 2 && isNumber(a[0].text) && isNumber(a[1].text));
}

// The place is worked out once, when the command starts, so a PATH must resolve at that moment.
Step pointerAt(ScriptPlay& p, Operands a, PointerEvent::Type kind) {
    Vec2 from = p.point(a, 0);
    return p.pointer(1, [kind, from](long) { return PointerEvent{kind, from}; });
}

// In each entry parse sees only the words, since there is no world yet when a script is read; it
// settles counts and number formats so that run can index and convert its operands unchecked.
// Whatever depends on the world, such as whether a PATH exists, is found out in run. The table's
// order is also the order of the usage lists.
const ScriptVerb kVerbs[] = {
    {"wait", "wait SECONDS (0 to 1000000)", "advance simulated time by SECONDS (whole frames)", false,
     [](Words a) { return a.size() == 1 && isSeconds(a[0].text); },
     [](ScriptPlay& p, Operands a) {
         // Rounds to the nearest frame: at 60 fps, 0.5 s is 30 frames, 0.01 s (0.6) is 1 and 0.005
         // s (0.3) is 0.
         return Step{std::lround(std::stod(a[0]) * p.fps), {}};
     }},
    {"tap", "tap PATH", "pointer down, next frame pointer up, at PATH's screen centre", false,
     [](Words a) { return a.size() == 1; },
     [](ScriptPlay& p, Operands a) {
         // Fixed before the first frame, so the pointer goes up where it went down even if the
         // object moves in between.
         Vec2 from = p.point(a, 0);
         return p.pointer(2, [from](long i) {
             return PointerEvent{i == 0 ? PointerEvent::Down : PointerEvent::Up, from};
         });
     }},
    {"press", "press PATH | press X Y", "pointer down (one frame)", false, pointArgs,
     [](ScriptPlay& p, Operands a) { return pointerAt(p, a, PointerEvent::Down); }},
    {"move", "move PATH | move X Y", "pointer moves there (one frame)", false, pointArgs,
     [](ScriptPlay& p, Operands a) { return pointerAt(p, a, PointerEvent::Move); }},
    {"release", "release PATH | release X Y", "pointer up (one frame)", false, pointArgs,
     [](ScriptPlay& p, Operands a) { return pointerAt(p, a, PointerEvent::Up); }},
    {"drag", "drag PATH PATH SECONDS (0 to 1000000)",
     "press on the first, move in steps over SECONDS, release on the second", false,
     [](Words a) { return a.size() == 3 && isSeconds(a[2].text); },
     [](ScriptPlay& p, Operands a) {
         // Two PATHs: a number here is an object's name, never half of a point.
         Vec2 from = screenPointOf(*p.resolve(a[0])), to = screenPointOf(*p.resolve(a[1]));
         // At least one move, which also keeps the division by steps below valid when SECONDS is
         // 0.
         long steps = std::max(1L, std::lround(std::stod(a[2]) * p.fps));
         // At 60 fps, 0.5 s gives 30 steps and 32 frames: frame 0 presses, frames 1 to 30 move
         // with u from 1/30 to 1, and frame 31 releases. The last move is already at the target.
         return p.pointer(steps + 2, [from, to, steps](long i) { // down, the moves, up
             if (i == 0) return PointerEvent{PointerEvent::Down, from};
             if (i > steps) return PointerEvent{PointerEvent::Up, to};
             float u = float(i) / float(steps);
             return PointerEvent{PointerEvent::Move, {lerp(from.x, to.x, u), lerp(from.y, to.y, u)}};
         });
     }},
    {"back", "back", "the phone's Back key (Escape), one frame", false, [](Words a) { return a.empty(); },
     [](ScriptPlay& p, Operands) {
         return Step{1, [&w = p.world](long) { w.queueBack(); }};
     }},
    {"key", "key NAME",
     "a key pressed for one frame, by its SDL name: Tab, Shift+Tab, Return, Space, Left, Right, Up, Down, "
     "Escape",
     false,
     [](Words a) {
         // Checked while the script is read, so a misspelt key stops it before anything plays.
         // Case counts.
         static const std::set<std::string> names{"Tab",   "Shift+Tab", "Return", "Space", "Left",
                                                  "Right", "Up",        "Down",   "Escape"};
         return a.size() == 1 && names.count(a[0].text);
     },
     [](ScriptPlay& p, Operands a) {
         return Step{1, [&w = p.world, name = std::string(a[0])](long) { w.queueKey(name); }};
     }},
    {"call", "call PATH TYPE.OPERATION [PATH]",
     "call a bound operation, as a button or an animation event would", false,
     [](Words a) { return (a.size() == 2 || a.size() == 3) && a[1].text.find('.') != std::string::npos; },
     [](ScriptPlay& p, Operands a) {
         Object* target = p.resolve(a[0]);
         Object* arg = a.size() > 2 ? p.resolve(a[2]) : nullptr;
         std::string err;
         // Runs at once, while the step is being fetched, not in a frame of its own. A refusal is
         // an InputError, not a failed expectation.
         if (!callOperation(*target, a[1], arg, err)) p.fail(err);
         return Step{};
     }},
    {"pref", "pref KEY INT", "set a preference through the store", false,
     [](Words a) { return a.size() == 2 && isInt(a[1].text); },
     [](ScriptPlay& p, Operands a) {
         p.world.prefs.setInt(a[0], std::stoi(a[1]));
         return Step{};
     }},
    {"scene", "scene NAME", "load a scene (between frames)", false, [](Words a) { return a.size() == 1; },
     [](ScriptPlay& p, Operands a) {
         // Looked up first, so that a wrong name is reported with the script's line and the load
         // is not tried.
         if (p.world.buildIndexOf(a[0]) < 0) p.fail("unknown scene '" + a[0] + "'");
         p.world.loadNow(a[0]);
         return Step{};
     }},
    {"screenshot", "screenshot FILE", "write a PNG of the current frame", false,
     [](Words a) { return a.size() == 1; },
     [](ScriptPlay& p, Operands a) {
         std::string err;
         if (!p.world.backend->screenshot(p.world, a[0], err)) p.fail("screenshot failed: " + err);
         return Step{};
     }},
    {"expect scene", "expect scene NAME", "the active scene is NAME", false,
     [](Words a) { return a.size() == 1; },
     [](ScriptPlay& p, Operands a) {
         const std::string& got = p.world.activeSceneName();
         if (got != a[0]) p.expectFail("scene " + a[0], "scene " + got);
         return Step{};
     }},
    {"expect active", "expect active PATH true|false", "PATH is active in the hierarchy, or is not", false,
     [](Words a) { return a.size() == 2 && isOneOf(a[1], "true", "false"); },
     [](ScriptPlay& p, Operands a) {
         // parse admits only the two words, so anything but "true" means false. A PATH that finds
         // nothing is an InputError even when false is expected.
         bool want = a[1] == "true", got = p.resolve(a[0])->activeInHierarchy();
         if (want != got) p.expectFail(a[0] + " active " + a[1], got ? "true" : "false");
         return Step{};
     }},
    {"expect pref", "expect pref KEY INT", "the preference KEY holds INT", false,
     [](Words a) { return a.size() == 2 && isInt(a[1].text); },
     [](ScriptPlay& p, Operands a) {
         int got = p.world.prefs.getInt(a[0]);
         if (got != std::stoi(a[1])) p.expectFail("pref " + a[0] + " = " + a[1], std::to_string(got));
         return Step{};
     }},
    {"expect text", "expect text PATH \"TEXT\"", "PATH's Text shows TEXT", true,
     [](Words a) { return a.size() == 2 && a[1].quoted; },
     [](ScriptPlay& p, Operands a) {
         auto* t = p.resolve(a[0])->getComponent<Text>();
         if (!t) p.fail("'" + a[0] + "' has no Text");
         if (t->text != a[1]) p.expectFail("text \"" + a[1] + "\"", "\"" + t->text + "\"");
         return Step{};
     }},
    {"expect field", "expect field PATH TYPE.FIELD VALUE",
     "a component's field holds VALUE as the dump writes it (numbers to 0.001)", false,
     [](Words a) { return a.size() == 3 && a[1].text.find('.') != std::string::npos; },
     [](ScriptPlay& p, Operands a) {
         Object* o = p.resolve(a[0]);
         // Splits at the first dot, which parse made sure of: "A.b.c" is type A, field "b.c".
         std::string type = a[1].substr(0, a[1].find('.')), field = a[1].substr(a[1].find('.') + 1);
         const TypeInfo* ti = Registry::get().find(type);
         if (!ti) p.fail("unknown component type '" + type + "'");
         const FieldInfo* fi = ti->field(field);
         if (!fi) p.fail("'" + type + "' has no field '" + field + "'");
         Component* comp = o->getComponent(*ti);
         if (!comp) p.fail("'" + o->path() + "' has no " + type);
         // The wanted value is read as JSON, and a word that is not JSON counts as a plain string:
         // 3, true and [1,2] become a number, a boolean and an array, while hello becomes "hello".
         // An array must be written without blanks, since a blank would split it into several
         // operands.
         json got = fi->write(*comp), want;
         try {
             want = json::parse(a[2]);
         } catch (const json::exception&) {
             want = a[2];
         }
         if (!sameValue(got, want)) p.expectFail(a[1] + " = " + show(want), show(got));
         return Step{};
     }},
    {"expect sound", "expect sound NAME playing|silent", "a source plays the sound NAME, or none does", false,
     [](Words a) { return a.size() == 2 && isOneOf(a[1], "playing", "silent"); },
     [](ScriptPlay& p, Operands a) {
         // One playing source is enough. A name that no source carries counts as silent, so a
         // misspelt NAME passes "silent".
         bool playing = false;
         p.world.forEachObject([&](Object& o) {
             for (auto& comp : o.components())
                 if (auto* s = dynamic_cast<AudioSource*>(comp.get());
                     s && s->soundName == a[0] && s->isPlaying())
                     playing = true;
         });
         if (playing != (a[1] == "playing"))
             p.expectFail("sound " + a[0] + " " + a[1], playing ? "playing" : "silent");
         return Step{};
     }},
};

// The words of a verb's name: 1 or 2.
size_t wordsOf(const ScriptVerb& v) {
    return std::string_view(v.name).find(' ') == std::string_view::npos ? 1 : 2;
}

// The verb a line starts with, or null.
const ScriptVerb* verbOf(Words t) {
    // Needs at least one word in t. A quoted word does not match, so "wait" in quotes is not the
    // command.
    for (const ScriptVerb& v : kVerbs) {
        std::string_view name = v.name;
        if (wordsOf(v) == 1) {
            if (!t[0].quoted && t[0].text == name) return &v;
        } else if (t.size() > 1 && !t[0].quoted && !t[1].quoted && name == t[0].text + " " + t[1].text) {
            return &v;
        }
    }
    return nullptr;
}

// The usage of a family of two-word verbs ("expect scene|active|... ..."), when word names one.
std::string familyUsage(const std::string& word) {
    // For "expect" this gives "expect scene|active|pref|text|field|sound ..."; for a word that
    // starts no two-word verb, an empty string.
    std::string kinds;
    for (const ScriptVerb& v : kVerbs) {
        std::string_view name = v.name;
        if (wordsOf(v) == 2 && name.substr(0, name.find(' ')) == word)
            kinds += (kinds.empty() ? "" : "|") + std::string(name.substr(name.find(' ') + 1));
    }
    return kinds.empty() ? "" : word + " " + kinds + " ...";
}

// Where quoted strings may stand: "'expect text'".
std::string quotedPlaces() {
    std::string out;
    for (const ScriptVerb& v : kVerbs)
        if (v.quotes) out += (out.empty() ? "'" : " or '") + std::string(v.name) + "'";
    return out;
}

} // namespace

// Checks every line before any command runs and stops at the first bad one, so a mistake near the
// end is reported before the game has been touched.
Script Script::parse(const std::string& file, const std::string& text) {
    Script sc;
    sc.file = file;
    // An editor's byte-order mark before the first line is not part of the first command.
    std::string_view body = text;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    std::stringstream ss{std::string(body)};
    std::string line;
    int n = 0;
    // getline takes off only the line feed; the carriage return of a Windows line end is a blank
    // to tokenize.
    while (std::getline(ss, line)) {
        ++n;
        std::string where = file + ":" + std::to_string(n);
        auto t = tokenize(line, where);
        if (t.empty()) continue;
        const ScriptVerb* verb = verbOf(t);
        // Tested before the verb itself, so a quoted PATH after tap is answered with where quotes
        // may stand, not with tap's usage.
        if (std::any_of(t.begin(), t.end(), [](const Token& k) { return k.quoted; }) &&
            !(verb && verb->quotes))
            throw InputError(where + ": a quoted string is only allowed in " + quotedPlaces());
        if (!verb) {
            std::string family = familyUsage(t[0].text);
            if (!family.empty()) throw InputError(where + ": usage: " + family);
            throw InputError(where + ": unknown command '" + printable(t[0].text) + "'");
        }
        if (!verb->parse(Words(t).subspan(wordsOf(*verb))))
            throw InputError(where + ": usage: " + verb->usage);
        ScriptCommand c;
        c.line = n;
        c.op = t[0].text;
        // Only the first word is left out, so a two-word verb keeps its second word as args[0]:
        // "expect pref K 3" stores pref, K, 3. ScriptPlay::next skips it again.
        for (size_t i = 1; i < t.size(); ++i)
            c.args.push_back(std::move(t[i].text));
        c.verb = verb;
        sc.commands.push_back(std::move(c));
    }
    return sc;
}

Script Script::load(const std::string& file) {
    std::string text;
    try {
        text = readRegularFile(file, "scenario script", kMaxScriptBytes);
    } catch (const FileError& e) {
        // Turned into the error type of a bad script, so callers handle an unreadable file and a
        // wrong line alike.
        throw InputError(e.what());
    }
    return parse(file, text);
}

// Never returns null: a name with no match or several throws through fail, so the commands
// dereference the result directly. An ambiguous name lists the full path of each match, and any of
// these can be written instead.
Object* ScriptPlay::resolve(const std::string& path) const {
    if (!path.empty() && path[0] == '/') {
        Object* o = world.findPath(path);
        if (!o) fail("no object at '" + path + "'");
        return o;
    }
    auto found = world.findByName(path);
    if (found.size() == 1) return found[0];
    if (found.empty()) fail("no object named '" + path + "'");
    std::string names;
    for (auto* o : found)
        names += (names.empty() ? "" : ", ") + o->path();
    fail("'" + path + "' is ambiguous: " + names);
}

Vec2 ScriptPlay::point(Operands a, size_t at) const {
    double x = 0, y = 0;
    // Both operands must be numbers to form a point; otherwise the one at `at` is a PATH. With a
    // single operand, as in tap, a number is therefore an object's name.
    if (at + 1 < a.size() && readNumber(a[at], x) && readNumber(a[at + 1], y)) return {float(x), float(y)};
    return screenPointOf(*resolve(a[at]));
}

std::optional<Step> ScriptPlay::next() {
    if (next_ >= script_.commands.size()) return std::nullopt;
    // Set before the command runs, so that an error thrown from run names this command's line.
    at_ = &script_.commands[next_++];
    // Drops the second word of a two-word verb: "wait 0.5" passes its one argument on whole,
    // "expect pref K 3" passes K and 3.
    return at_->verb->run(*this, Operands(at_->args).subspan(wordsOf(*at_->verb) - 1));
}

StepSource scriptSteps(World& w, Script script, int fps) {
    // Shared ownership keeps the play alive as long as the returned function, and copies of that
    // function advance the same position.
    auto play = std::make_shared<ScriptPlay>(w, std::move(script), fps);
    return [play] { return play->next(); };
}

std::vector<UsageLine> scriptUsage() {
    std::vector<UsageLine> lines;
    for (const ScriptVerb& v : kVerbs)
        lines.push_back({v.usage, v.help});
    return lines;
}

void printScriptUsage(std::ostream& out) {
    size_t width = 0;
    for (const ScriptVerb& v : kVerbs)
        width = std::max(width, std::string_view(v.usage).size());
    for (const ScriptVerb& v : kVerbs) {
        std::string usage = v.usage;
        // The width is the longest usage, so the subtraction cannot go below zero and the longest
        // line still gets two spaces before its help.
        out << "  " << usage << std::string(width + 2 - usage.size(), ' ') << v.help << "\n";
    }
}

} // namespace pt
