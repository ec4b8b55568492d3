// Registry: every component type lists its editable fields and its bindable operations once.
// The scene loader binds fields from JSON through it, buttons and animation events call
// operations through it, and the state dump prints fields through it.
// Depends on Object.h and nlohmann-json.
#pragma once

#include "Object.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <type_traits>

namespace pt {

using json = nlohmann::json;

// Raised for a scene or template that cannot be bound: the message names file and problem.
struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Resolves the references of one file once all of its objects exist.
class Binder {
  public:
    explicit Binder(std::string file) : file_(std::move(file)) {}
    const std::string& file() const { return file_; }
    // Where in the file we are, for error messages ("/Root/Child, component X, field y").
    std::string where;
    // Reference fields waiting to be resolved, queued by the Ref codec. Each entry holds the
    // address of its field and of this binder, so neither may move or die before the entry has
    // run.
    std::vector<std::function<void()>> pending;
    // Must be set before pending is run; a null result is reported as a missing object.
    std::function<Object*(const std::string&)> lookup;
    // Leaves by exception, so codecs use it as a guard and go on without an else. With where set
    // the message reads "file: where: msg", without it "file: msg".
    [[noreturn]] void fail(const std::string& msg) const {
        throw SceneError(file_ + ": " + (where.empty() ? "" : where + ": ") + msg);
    }

  private:
    std::string file_;
};

std::string refPath(const Object* o);

// Left undefined on purpose of the specialisations below: a field whose type has none does not
// compile. The second parameter is there for the record codec, which is chosen by a test on S.
template <class M, class = void> struct Codec;

template <> struct Codec<bool> {
    static void read(const json& j, bool& v, Binder& b) {
        if (!j.is_boolean()) b.fail("expected true or false");
        v = j.get<bool>();
    }
    static json write(bool v) { return v; }
};
template <> struct Codec<int> {
    static void read(const json& j, int& v, Binder& b) {
        // A number written with a fraction, even 2.0, is refused here; the float codec accepts
        // whole numbers too.
        if (!j.is_number_integer()) b.fail("expected an integer");
        v = j.get<int>();
    }
    static json write(int v) { return v; }
};
template <> struct Codec<float> {
    static void read(const json& j, float& v, Binder& b) {
        if (!j.is_number()) b.fail("expected a number");
        v = j.get<float>();
    }
    static json write(float v) { return v; }
};
template <> struct Codec<std::string> {
    static void read(const json& j, std::string& v, Binder& b) {
        if (!j.is_string()) b.fail("expected a string");
        v = j.get<std::string>();
    }
    static json write(const std::string& v) { return v; }
};
template <> struct Codec<Vec3> {
    static void read(const json& j, Vec3& v, Binder& b) {
        if (!j.is_array() || j.size() < 2 || j.size() > 3) b.fail("expected [x, y] or [x, y, z]");
        for (auto& e : j)
            if (!e.is_number()) b.fail("expected numbers in a vector");
        // Two numbers are enough: [3, 4] becomes (3, 4, 0). Writing gives all three.
        v = {j[0].get<float>(), j[1].get<float>(), j.size() > 2 ? j[2].get<float>() : 0.f};
    }
    static json write(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
};
template <> struct Codec<Vec2> {
    static void read(const json& j, Vec2& v, Binder& b) {
        // The size is tested first, so both elements exist by the time they are indexed.
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            b.fail("expected [x, y]");
        v = {j[0].get<float>(), j[1].get<float>()};
    }
    static json write(const Vec2& v) { return json::array({v.x, v.y}); }
};
template <> struct Codec<Color> {
    // "#rrggbb", "#rrggbbaa" or [r, g, b, a] in 0..1.
    static void read(const json& j, Color& v, Binder& b);
    static json write(const Color& v);
};
template <class E> struct Codec<std::vector<E>> {
    static void read(const json& j, std::vector<E>& v, Binder& b) {
        if (!j.is_array()) b.fail("expected a list");
        // Cleared before resizing so that every element starts from its defaults: the file's list
        // replaces the old one, and a key left out of a record does not keep an earlier value.
        v.clear();
        v.resize(j.size()); // resized once, so references bound later stay valid
        for (size_t i = 0; i < j.size(); ++i)
            Codec<E>::read(j[i], v[i], b);
    }
    static json write(const std::vector<E>& v) {
        json a = json::array();
        for (auto& e : v)
            a.push_back(Codec<E>::write(e));
        return a;
    }
};
// Binds in two phases: null takes effect at once, while a path is only noted and looked up later,
// because the object it names may not have been created yet.
template <class T> struct Codec<Ref<T>> {
    static void read(const json& j, Ref<T>& v, Binder& b) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) b.fail("expected an object path or null");
        std::string path = j.get<std::string>(), where = b.where;
        // The path and where are copied because the binder's where changes as binding moves on.
        // For the same reason the errors below are built from the copy instead of through fail,
        // which would name the place current at that later time.
        b.pending.push_back([&v, &b, path, where] {
            Object* o = b.lookup(path);
            if (!o) throw SceneError(b.file() + ": " + where + ": no object at '" + path + "'");
            if constexpr (std::is_same_v<T, Object>) {
                v = o;
            } else {
                T* c = o->getComponent<T>();
                if (!c) throw SceneError(b.file() + ": " + where + ": '" + path + "' has no such component");
                v = c;
            }
        });
    }
    // A component reference is written as the path of its object, without the component's type;
    // reading finds the component again from T.
    static json write(const Ref<T>& v) {
        if (!v) return nullptr;
        if constexpr (std::is_same_v<T, Object>)
            return refPath(v.get());
        else
            return refPath(&v->object());
    }
};

// A plain record (such as one sound entry) lists its fields with describe(Fields<S>&).
template <class S> struct Fields {
    // One field with its type erased: the codec is fixed inside the two functions, so a list can
    // mix field types. An empty read marks a field that is only printed.
    struct F {
        std::string name;
        std::function<void(S&, const json&, Binder&)> read;
        std::function<json(const S&)> write;
    };
    std::vector<F> list;
    template <class M> Fields& field(const char* name, M S::*m) {
        list.push_back({name, [m](S& s, const json& j, Binder& b) { Codec<M>::read(j, s.*m, b); },
                        [m](const S& s) { return Codec<M>::write(s.*m); }});
        return *this;
    }
    // Fields that are printed but never bound from a file.
    template <class M> Fields& readOnly(const char* name, M S::*m) {
        list.push_back({name, nullptr, [m](const S& s) { return Codec<M>::write(s.*m); }});
        return *this;
    }
    // Keys missing from the JSON leave their fields untouched, so the defaults of S stand. A key
    // that is unknown or names a print-only field fails, which catches misspellings.
    void readAll(S& s, const json& j, Binder& b) const {
        if (!j.is_object()) b.fail("expected an object");
        for (auto& [k, v] : j.items()) {
            const F* f = nullptr;
            for (auto& x : list)
                if (x.name == k) f = &x;
            if (!f || !f->read) b.fail("unknown field '" + k + "'");
            f->read(s, v, b);
        }
    }
    json writeAll(const S& s) const {
        json o = json::object();
        for (auto& f : list)
            o[f.name] = f.write(s);
        return o;
    }
};

// Chosen for any S with a static describe that takes Fields<S>&. Records can nest and sit in
// lists, since their fields go through Codec in turn.
template <class S> struct Codec<S, std::void_t<decltype(S::describe(std::declval<Fields<S>&>()))>> {
    static const Fields<S>& fields() {
        // The list is built once per record type, on first use, and shared by all later reads and
        // writes.
        static Fields<S> f = [] {
            Fields<S> x;
            S::describe(x);
            return x;
        }();
        return f;
    }
    static void read(const json& j, S& s, Binder& b) { fields().readAll(s, j, b); }
    static json write(const S& s) { return fields().writeAll(s); }
};

// takesObject tells the caller whether the Object* matters; operations without it are still called
// with one and ignore it.
struct OpInfo {
    std::string name;
    bool takesObject = false;
    std::function<void(Component&, Object*)> call;
};

// Both functions cast the component to the type that registered the field without checking, so
// they must be given a component of that very type.
struct FieldInfo {
    std::string name;
    std::function<void(Component&, const json&, Binder&)> read; // null: printed only
    std::function<json(const Component&)> write;
};

struct TypeInfo {
    std::string name;
    // A type_index cannot be default-constructed, so void stands in until Registry::slot sets the
    // real type.
    std::type_index cpp = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    const FieldInfo* field(const std::string& n) const;
    const OpInfo* op(const std::string& n) const;
};

// Passed to T::describe during Registry::add; each call appends to the TypeInfo and returns the
// builder, so calls can be chained.
template <class T> class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& t) : t_(t) {}
    // B is deduced apart from T because a pointer to an inherited member has the base's type; the
    // assertion refuses members of unrelated classes.
    template <class M, class B> TypeBuilder& field(const char* name, M B::*m) {
        static_assert(std::is_base_of_v<B, T>);
        t_.fields.push_back(
            {name,
             [m](Component& c, const json& j, Binder& b) { Codec<M>::read(j, static_cast<T&>(c).*m, b); },
             [m](const Component& c) { return Codec<M>::write(static_cast<const T&>(c).*m); }});
        return *this;
    }
    template <class M, class B> TypeBuilder& readOnly(const char* name, M B::*m) {
        t_.fields.push_back({name, nullptr, [m](const Component& c) {
                                 return Codec<M>::write(static_cast<const T&>(c).*m);
                             }});
        return *this;
    }
    template <class B> TypeBuilder& op(const char* name, void (B::*fn)()) {
        t_.ops.push_back({name, false, [fn](Component& c, Object*) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class B> TypeBuilder& op(const char* name, void (B::*fn)(Object*)) {
        t_.ops.push_back({name, true, [fn](Component& c, Object* o) { (static_cast<T&>(c).*fn)(o); }});
        return *this;
    }
    // An operation with a number argument, bound with the value that buttons and animation
    // events pass (they carry no numbers of their own).
    template <class B> TypeBuilder& op(const char* name, void (B::*fn)(float), float arg) {
        // The number is captured at registration, so one method can be listed under several names
        // with different values, and callers see an operation without arguments.
        t_.ops.push_back(
            {name, false, [fn, arg](Component& c, Object*) { (static_cast<T&>(c).*fn)(arg); }});
        return *this;
    }

  private:
    TypeInfo& t_;
};

class Registry {
  public:
    static Registry& get();
    // slot hands back an emptied entry, then make and T::describe fill it. T needs a default
    // constructor and a describe that takes a TypeBuilder<T>&.
    template <class T> TypeInfo& add(const char* name) {
        auto& t = slot(name, typeid(T));
        t.make = [] { return std::unique_ptr<Component>(new T()); };
        TypeBuilder<T> b(t);
        T::describe(b);
        return t;
    }
    const TypeInfo* find(const std::string& name) const;
    const TypeInfo* find(std::type_index t) const;

  private:
    TypeInfo& slot(const char* name, std::type_index t);
    // Owns the entries. Each sits behind its own pointer, so its address holds while other types
    // are added, and byType_ can point at it without owning it.
    std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
};

} // namespace pt
