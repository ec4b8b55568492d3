// Registry of component types, and the colour codec.
#include "Registry.h"

#include <cstdio>

namespace pt {

// Built on the first call, so types can be registered from static initialisers in any file,
// whatever order those run in.
Registry& Registry::get() {
    static Registry r;
    return r;
}

// Registering a name again reuses its TypeInfo and empties the lists, so fields are not doubled
// and TypeInfo pointers already handed out by find keep pointing at the live entry.
TypeInfo& Registry::slot(const char* name, std::type_index t) {
    auto& p = byName_[name];
    if (!p) p = std::make_unique<TypeInfo>();
    p->name = name;
    p->cpp = t;
    p->fields.clear();
    p->ops.clear();
    byType_[t] = p.get();
    return *p;
}

const TypeInfo* Registry::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::op(const std::string& n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

std::string refPath(const Object* o) {
    return o ? o->path() : std::string();
}

// Needs two characters from position at on; gives 0 to 255, or -1 when either is not a hex digit.
// "8a" gives 8 * 16 + 10 = 138.
static int hexByte(const std::string& s, size_t at) {
    auto nib = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int h = nib(s[at]), l = nib(s[at + 1]);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

void Codec<Color>::read(const json& j, Color& v, Binder& b) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            b.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        // Alpha starts at 255, so a six-digit colour is opaque: "#ff8000" fills 255, 128 and 0 and
        // becomes 1, about 0.502, 0 and 1.
        int c[4] = {0, 0, 0, 255};
        for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            c[i] = hexByte(s, 1 + i * 2);
            if (c[i] < 0) b.fail("bad hex digit in colour '" + s + "'");
        }
        v = {c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, c[3] / 255.f};
        return;
    }
    if (!j.is_array() || j.size() < 3 || j.size() > 4) b.fail("expected a colour");
    for (auto& e : j)
        if (!e.is_number()) b.fail("expected numbers in a colour");
    v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.f};
}

// Written as numbers, not hex, so a channel between two of the 256 hex steps is kept; read takes
// this form back.
json Codec<Color>::write(const Color& v) {
    return json::array({v.r, v.g, v.b, v.a});
}

} // namespace pt
