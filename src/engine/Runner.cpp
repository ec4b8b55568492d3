// Scenario scripts and the run loop.
#include "Runner.h"

#include "Checked.h"
#include "Components.h"
#include "Journal.h"
#include "Registry.h"

#include <cmath>
#include <sstream>

namespace pt {

// ---- parsing ----

static std::vector<std::string> tokenize(const std::string& line, const std::string& where) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        if (c == '"') {
            std::string s;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    s += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    s += line[i++];
                }
            }
            if (!closed) throw InputError(where + ": unterminated string");
            out.push_back("\x01" + s); // marks a quoted token
            continue;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole token must be the number: a NUL byte inside a line must not end it early.
static bool isNumber(const std::string& s, bool integer = false) {
    if (s.empty() || s.find('\0') != std::string::npos) return false;
    char* end = nullptr;
    const char* stop = s.c_str() + s.size();
    errno = 0;
    if (integer) {
        long v = std::strtol(s.c_str(), &end, 10);
        return end == stop && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
    }
    double v = std::strtod(s.c_str(), &end);
    return end == stop && errno == 0 && std::isfinite(v);
}

static std::string unq(const std::string& s) {
    return !s.empty() && s[0] == '\x01' ? s.substr(1) : s;
}

Script Script::parse(const std::string& file, const std::string& text) {
    Script sc;
    sc.file = file;
    std::stringstream ss(text);
    std::string line;
    int n = 0;
    while (std::getline(ss, line)) {
        ++n;
        std::string where = file + ":" + std::to_string(n);
        auto t = tokenize(line, where);
        if (t.empty()) continue;
        ScriptCommand c;
        c.line = n;
        c.op = t[0];
        bool quotedOk = c.op == "expect" && t.size() > 1 && t[1] == "text";
        for (size_t i = 1; i < t.size(); ++i) {
            if (t[i][0] == '\x01' && !quotedOk)
                throw InputError(where + ": a quoted string is only allowed in 'expect text'");
            c.args.push_back(unq(t[i]));
        }
        auto& a = c.args;
        auto bad = [&](const std::string& usage) { throw InputError(where + ": usage: " + usage); };
        auto pointArgs = [&](const char* op) {
            if (!(a.size() == 1 || (a.size() == 2 && isNumber(a[0]) && isNumber(a[1]))))
                bad(std::string(op) + " PATH | " + op + " X Y");
        };
        if (c.op == "wait") {
            if (a.size() != 1 || !isNumber(a[0]) || std::stod(a[0]) < 0 || std::stod(a[0]) > kMaxSeconds)
                bad("wait SECONDS (0 to 1000000)");
        } else if (c.op == "tap") {
            if (a.size() != 1) bad("tap PATH");
        } else if (c.op == "back") {
            if (!a.empty()) bad("back");
        } else if (c.op == "press" || c.op == "move" || c.op == "release") {
            pointArgs(c.op.c_str());
        } else if (c.op == "drag") {
            if (a.size() != 3 || !isNumber(a[2]) || std::stod(a[2]) < 0 || std::stod(a[2]) > kMaxSeconds)
                bad("drag PATH PATH SECONDS (0 to 1000000)");
        } else if (c.op == "call") {
            if ((a.size() != 2 && a.size() != 3) || a[1].find('.') == std::string::npos)
                bad("call PATH TYPE.OPERATION [PATH]");
        } else if (c.op == "pref") {
            if (a.size() != 2 || !isNumber(a[1], true)) bad("pref KEY INT");
        } else if (c.op == "scene") {
            if (a.size() != 1) bad("scene NAME");
        } else if (c.op == "screenshot") {
            if (a.size() != 1) bad("screenshot FILE");
        } else if (c.op == "expect") {
            if (a.empty()) bad("expect scene|active|pref|text|field|sound ...");
            const std::string& k = a[0];
            if (k == "scene") {
                if (a.size() != 2) bad("expect scene NAME");
            } else if (k == "active") {
                if (a.size() != 3 || (a[2] != "true" && a[2] != "false"))
                    bad("expect active PATH true|false");
            } else if (k == "pref") {
                if (a.size() != 3 || !isNumber(a[2], true)) bad("expect pref KEY INT");
            } else if (k == "text") {
                if (a.size() != 3 || t.back()[0] != '\x01') bad("expect text PATH \"TEXT\"");
            } else if (k == "field") {
                if (a.size() != 4 || a[2].find('.') == std::string::npos)
                    bad("expect field PATH TYPE.FIELD VALUE");
            } else if (k == "sound") {
                if (a.size() != 3 || (a[2] != "playing" && a[2] != "silent"))
                    bad("expect sound NAME playing|silent");
            } else {
                bad("expect scene|active|pref|text|field|sound ...");
            }
        } else {
            throw InputError(where + ": unknown command '" + c.op + "'");
        }
        sc.commands.push_back(std::move(c));
    }
    return sc;
}

Script Script::load(const std::string& file) {
    std::string text;
    try {
        text = readRegularFile(file, "scenario script", kMaxScriptBytes);
    } catch (const FileError& e) {
        throw InputError(e.what());
    }
    return parse(file, text);
}

// ---- running ----

void Runner::fail(const ScriptCommand& c, const std::string& msg) const {
    throw InputError(opt_.script->file + ":" + std::to_string(c.line) + ": " + msg);
}

void Runner::expectFail(const ScriptCommand& c, const std::string& expected, const std::string& got) const {
    throw ExpectFailed(opt_.script->file + ":" + std::to_string(c.line) + ": expected " + expected +
                       ", got " + got);
}

Object* Runner::resolve(const ScriptCommand& c, const std::string& path) const {
    if (!path.empty() && path[0] == '/') {
        Object* o = w_.findPath(path);
        if (!o) fail(c, "no object at '" + path + "'");
        return o;
    }
    auto found = w_.findByName(path);
    if (found.size() == 1) return found[0];
    if (found.empty()) fail(c, "no object named '" + path + "'");
    std::string names;
    for (auto* o : found)
        names += (names.empty() ? "" : ", ") + o->path();
    fail(c, "'" + path + "' is ambiguous: " + names);
}

Vec2 Runner::point(const ScriptCommand& c, size_t at, size_t& used) const {
    if (at + 1 < c.args.size() && isNumber(c.args[at]) && isNumber(c.args[at + 1])) {
        used = 2;
        return {float(std::strtod(c.args[at].c_str(), nullptr)),
                float(std::strtod(c.args[at + 1].c_str(), nullptr))};
    }
    used = 1;
    return screenPointOf(*resolve(c, c.args[at]));
}

Runner::Runner(World& w, RunOptions opt) : w_(w), opt_(std::move(opt)) {
    scriptDone_ = !opt_.script;
    if (opt_.seconds)
        tail_ = Tail::UntilTime;
    else if (opt_.driver)
        tail_ = Tail::UntilQuit;
    else if (!opt_.script)
        tail_ = opt_.headless ? Tail::Once : Tail::UntilQuit; // headless: a frame for the screenshot
}

// The frame itself: the bot's turn, window events, the world's step, the picture.
void Runner::stepWorld() {
    if (opt_.driver && !opt_.driver()) {
        quit_ = true;
        return;
    }
    if (!w_.backend->pollEvents(w_)) quit_ = true;
    w_.step(dt());
    w_.backend->present(w_);
}

// Sets up a timed command, or runs an untimed one at once.
void Runner::begin(const ScriptCommand& c) {
    auto& a = c.args;
    size_t used = 0;
    timed_ = {&c, 0, 0, {}, {}};
    if (c.op == "wait") {
        timed_.frames = std::lround(std::stod(a[0]) * opt_.fps);
    } else if (c.op == "tap") {
        timed_.from = point(c, 0, used);
        timed_.frames = 2;
    } else if (c.op == "press" || c.op == "move" || c.op == "release") {
        timed_.from = point(c, 0, used);
        timed_.frames = 1;
    } else if (c.op == "back") {
        timed_.frames = 1; // the phone's Back key, one frame
    } else if (c.op == "drag") {
        timed_.from = point(c, 0, used);
        timed_.to = point(c, 1, used);
        timed_.frames = std::max(1L, std::lround(std::stod(a[2]) * opt_.fps)) + 2;
    } else {
        timed_.c = nullptr;
        execute(c);
        return;
    }
    if (timed_.frames == 0) timed_.c = nullptr; // wait 0
}

// Runs commands until one needs frames, the script ends, or time is up.
void Runner::startNext() {
    while (!timed_.c && !scriptDone_) {
        if (next_ >= opt_.script->commands.size() || timeUp() || quit_) {
            scriptDone_ = true;
            break;
        }
        begin(opt_.script->commands[next_++]);
    }
}

bool Runner::nextPointer(PointerEvent& e) const {
    const std::string& op = timed_.c->op;
    long i = timed_.done;
    if (op == "wait" || op == "back") return false;
    if (op == "tap") {
        e = {i == 0 ? PointerEvent::Down : PointerEvent::Up, timed_.from};
    } else if (op == "press" || op == "move" || op == "release") {
        e = {op == "press"  ? PointerEvent::Down
             : op == "move" ? PointerEvent::Move
                            : PointerEvent::Up,
             timed_.from};
    } else { // drag: down, the moves, up
        long steps = timed_.frames - 2;
        if (i == 0) {
            e = {PointerEvent::Down, timed_.from};
        } else if (i <= steps) {
            float u = float(i) / float(steps);
            e = {PointerEvent::Move, {lerp(timed_.from.x, timed_.to.x, u), lerp(timed_.from.y, timed_.to.y, u)}};
        } else {
            e = {PointerEvent::Up, timed_.to};
        }
    }
    return true;
}

bool Runner::frame() {
    while (!over_) {
        startNext();
        if (timed_.c) {
            PointerEvent e{};
            if (nextPointer(e)) w_.queuePointer(e);
            if (timed_.c->op == "back") w_.queueBack();
            if (timeUp() || quit_) { // the rest of the command is cut off
                timed_.c = nullptr;
                continue;
            }
            stepWorld();
            if (++timed_.done >= timed_.frames) timed_.c = nullptr;
            return true;
        }
        bool more = false;
        switch (tail_) {
        case Tail::UntilTime:
            more = !timeUp() && !quit_;
            break;
        case Tail::UntilQuit:
            more = !quit_;
            break;
        case Tail::Once:
            more = true;
            tail_ = Tail::None;
            break;
        case Tail::None:
            break;
        }
        if (!more) {
            over_ = true;
            break;
        }
        stepWorld();
        return true;
    }
    return false;
}

static std::string show(const json& j) {
    return j.is_string() ? "\"" + j.get<std::string>() + "\"" : j.dump();
}

static bool sameValue(const json& a, const json& b) {
    if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) <= 1e-3;
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// An untimed command: call, pref, scene, screenshot, expect.
void Runner::execute(const ScriptCommand& c) {
    auto& a = c.args;
    if (c.op == "call") {
        Object* target = resolve(c, a[0]);
        Object* arg = a.size() > 2 ? resolve(c, a[2]) : nullptr;
        std::string err;
        if (!callOperation(*target, a[1], arg, err)) fail(c, err);
    } else if (c.op == "pref") {
        w_.prefs.setInt(a[0], std::stoi(a[1]));
    } else if (c.op == "scene") {
        if (w_.buildIndexOf(a[0]) < 0) fail(c, "unknown scene '" + a[0] + "'");
        w_.loadNow(a[0]);
    } else if (c.op == "screenshot") {
        std::string err;
        if (!w_.backend->screenshot(w_, a[0], err)) fail(c, "screenshot failed: " + err);
    } else if (c.op == "expect") {
        const std::string& k = a[0];
        if (k == "scene") {
            if (w_.activeSceneName() != a[1]) expectFail(c, "scene " + a[1], "scene " + w_.activeSceneName());
        } else if (k == "active") {
            bool want = a[2] == "true", got = resolve(c, a[1])->activeInHierarchy();
            if (want != got) expectFail(c, a[1] + " active " + a[2], got ? "true" : "false");
        } else if (k == "pref") {
            int got = w_.prefs.getInt(a[1]);
            if (got != std::stoi(a[2])) expectFail(c, "pref " + a[1] + " = " + a[2], std::to_string(got));
        } else if (k == "text") {
            auto* t = resolve(c, a[1])->getComponent<Text>();
            if (!t) fail(c, "'" + a[1] + "' has no Text");
            if (t->text != a[2]) expectFail(c, "text \"" + a[2] + "\"", "\"" + t->text + "\"");
        } else if (k == "field") {
            Object* o = resolve(c, a[1]);
            std::string type = a[2].substr(0, a[2].find('.')), field = a[2].substr(a[2].find('.') + 1);
            const TypeInfo* ti = Registry::get().find(type);
            if (!ti) fail(c, "unknown component type '" + type + "'");
            const FieldInfo* fi = ti->field(field);
            if (!fi) fail(c, "'" + type + "' has no field '" + field + "'");
            Component* comp = o->getComponent(*ti);
            if (!comp) fail(c, "'" + o->path() + "' has no " + type);
            json got = fi->write(*comp), want;
            try {
                want = json::parse(a[3]);
            } catch (const json::exception&) {
                want = a[3];
            }
            if (!sameValue(got, want)) expectFail(c, a[2] + " = " + show(want), show(got));
        } else if (k == "sound") {
            bool playing = false;
            w_.forEachObject([&](Object& o) {
                for (auto& comp : o.components())
                    if (auto* s = dynamic_cast<AudioSource*>(comp.get());
                        s && s->soundName == a[1] && s->isPlaying())
                        playing = true;
            });
            if (playing != (a[2] == "playing"))
                expectFail(c, "sound " + a[1] + " " + a[2], playing ? "playing" : "silent");
        }
    }
}

void Runner::run() {
    w_.backend->drive(dt(), [this] { return frame(); });
    if (!opt_.screenshotAtExit.empty()) {
        std::string err;
        if (!w_.backend->screenshot(w_, opt_.screenshotAtExit, err))
            throw InputError(opt_.screenshotAtExit + ": screenshot failed: " + err);
    }
}

} // namespace pt
