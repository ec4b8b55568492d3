// Overlays built from code.
#include "Overlay.h"

#include "engine/Checked.h"
#include "engine/World.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace pt::overlay {

Object& make(const std::string& name, int sortOrder, float dimAlpha) {
    World& w = World::current();
    Object* root = w.createObject(name);
    w.dontDestroyOnLoad(*root);
    root->setActive(false);
    root->addComponent<Canvas>()->sortOrder = sortOrder;
    if (dimAlpha > 0) {
        auto* dim = root->addComponent<Image>();
        dim->sprite = "ui_dim";
        dim->size = {kScreenW, kScreenH};
        dim->color = {0, 0, 0, dimAlpha};
        auto* fill = root->addComponent<RectTransform>(); // the dim reaches every edge
        fill->anchorMin = {0, 0};
        fill->anchorMax = {1, 1};
        fill->area = "full";
    }
    return *root;
}

Image& image(Object& parent, const std::string& name, const std::string& sprite, Vec2 size, Vec3 pos) {
    Object* o = World::current().createObject(name, &parent);
    o->localPosition = pos;
    auto* img = o->addComponent<Image>();
    img->sprite = sprite;
    img->size = size;
    return *img;
}

Text& label(Object& parent, const std::string& name, const std::string& text, Vec2 size, int fontSize,
            Vec3 pos, Color color) {
    Object* o = World::current().createObject(name, &parent);
    o->localPosition = pos;
    auto* t = o->addComponent<Text>();
    t->text = text;
    t->size = size;
    t->fontSize = fontSize;
    t->color = color;
    return *t;
}

Object& button(Object& parent, const std::string& name, const std::string& sprite, Vec2 size, Vec3 pos,
               const std::string& text, Object& target, const std::string& call) {
    Object& b = image(parent, name, sprite, size, pos).object();
    // The click is stored as a target and an operation name, so the target needs a component with
    // that operation, as the consent form's root has ConsentCard for "ConsentCard.Accept".
    b.addComponent<Button>()->onClick.push_back({&target, call, nullptr});
    // The label is inset by 40 by 30 in total: a 360 by 140 button gets a 320 by 110 label. With
    // empty text the button has no child at all.
    if (!text.empty()) // white letters outlined dark, as the scenes' buttons have them
        label(b, "Label", text, {size.x - 40, size.y - 30}, 48, {}, {1, 1, 1, 1}).outline = kButtonOutline;
    return b;
}

void fitCard(Object& card, float bannerRoom) {
    auto* fit = card.addComponent<RectTransform>();
    fit->fit = true;
    fit->margin = {0, bannerRoom};
}

// Null is accepted, so callers can pass a reference that may hold nothing. Deactivating first
// hides the overlay at once, ahead of its destruction.
void remove(Object* root) {
    if (!root) return;
    root->setActive(false);
    World::current().destroy(root);
}

} // namespace pt::overlay

namespace pt {

constexpr size_t kMaxConfigBytes = 1u << 20; // ours are a few lines

nlohmann::json readConfigObject(const std::string& file, const char* what) {
    std::string text = readRegularFile(file, what, kMaxConfigBytes);
    nlohmann::json j;
    // The parser's own exception type is turned into a runtime_error, so callers get one kind of
    // error that names the file.
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file + ": the " + what + " does not parse: " + e.what());
    }
    // Valid JSON such as [1, 2] or 3 is refused too, so callers can go through the result by key.
    if (!j.is_object()) throw std::runtime_error(file + ": expected a JSON object");
    return j;
}

} // namespace pt
