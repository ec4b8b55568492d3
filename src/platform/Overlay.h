// Shared pieces of the platform stand-ins. Overlays that they build from code (advert cards, banners, the
// consent form): a canvas of its own over everything, kept across scene loads, with small helpers for the
// images, labels and buttons on it. Depends on the engine's UI components.
#pragma once

#include "engine/Components.h"

#include <string>

namespace pt::overlay {

// A new root with its canvas at sortOrder, inactive until the caller has filled it; with
// dimAlpha > 0 it carries a full-screen dim that also keeps taps off the game beneath.
Object& make(const std::string& name, int sortOrder, float dimAlpha);
Image& image(Object& parent, const std::string& name, const std::string& sprite, Vec2 size, Vec3 pos = {});
Text& label(Object& parent, const std::string& name, const std::string& text, Vec2 size, int fontSize,
            Vec3 pos = {}, Color color = {0.2f, 0.15f, 0.2f, 1});
// The dark outline of a button's white letters (#3a2a3a).
inline constexpr Color kButtonOutline = {0x3a / 255.f, 0x2a / 255.f, 0x3a / 255.f, 1};
// An image button with a white label that calls TYPE.OPERATION on target.
Object& button(Object& parent, const std::string& name, const std::string& sprite, Vec2 size, Vec3 pos,
               const std::string& text, Object& target, const std::string& call);
// Keeps a card whole on a short screen (a phone turned): it shrinks, children and all, to fit the
// safe area less bannerRoom reference pixels of its height, as the scenes' cards do.
void fitCard(Object& card, float bannerRoom);
// Takes an overlay off the screen at once and destroys it at the end of the frame.
void remove(Object* root);

} // namespace pt::overlay

#include <nlohmann/json_fwd.hpp>

namespace pt {
// Reads a stand-in's configuration file: a JSON object, or a runtime_error naming the file.
nlohmann::json readConfigObject(const std::string& file, const char* what);
} // namespace pt
