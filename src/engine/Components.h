// The engine's built-in components: sprites, UI (canvas, image, button, text), cameras and
// their shake, particle effects, animators and audio sources. Game behaviours derive from
// Component directly; these are the pieces scenes are drawn and heard with.
// Depends on Object.h and Registry.h (for describe()).
#pragma once

#include "Object.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pt {

template <class T> class TypeBuilder;
template <class S> struct Fields;
class Binder;

// World-space picture. Sprites are PNGs rasterised from assets/sprites/NAME.svg.
class SpriteRenderer : public Component {
  public:
    std::string sprite;
    Color color;
    bool flipX = false;
    int sortingOrder = 0; // draw order among world sprites, low first
    int layer = 0;        // which camera draws it (see Camera::layers)
    // "none", "visibleInsideMask" or "visibleOutsideMask"
    std::string maskInteraction = "none";
    bool bleed = false; // a background: its edge texels are carried out to the screen's edges
    static void describe(TypeBuilder<SpriteRenderer>& b);
};

// A sprite mask: sprites with a mask interaction are clipped to the masks' rectangles.
class SpriteMask : public Component {
  public:
    Vec2 size{1, 1}; // world units
    static void describe(TypeBuilder<SpriteMask>& b);
};

// Marks the root of a screen-space UI tree laid out in reference pixels, origin at the centre
// of the reference screen (kScreenW x kScreenH), y up. Canvases draw over the world, lowest sortOrder first.
// match: "expand" (the default) keeps the whole reference frame on screen, at the scale the
// world is drawn at; "shrink" scales the canvas up until the frame covers the safe area, for
// a picture that must reach every edge and may lose some of its margin.
class Canvas : public Component {
  public:
    int sortOrder = 0;
    std::string match = "expand";
    // Canvas units to reference pixels (1 for "expand") on the world's screen now.
    float scaleOnScreen() const;
    static void describe(TypeBuilder<Canvas>& b);
};

// Where a UI object (or a world object) goes on a screen that is not the reference shape.
// Anchors are points of the frame, (0, 0) bottom-left to (1, 1) top-right: an object anchored
// to the top keeps its distance from the top of the safe area, one anchored to the bottom-left
// corner its distance from that corner. Where anchorMin and anchorMax differ on an axis the
// object's rectangle stretches with the area between them (anchors 0 and 1 over the full
// screen: a background or a dim that reaches every edge). The pivot is the point of the
// object's rectangle that keeps its place when the rectangle stretches; the object's position,
// and so its children, move as the pivot does. `area` is
// "safe" (inside the device's insets), "full" (the whole screen) or "frame": a point anchored
// there keeps its place in the frame in portrait (a button painted onto the background's own
// band stays on it however tall the screen) and goes to the column beside the story in
// landscape, as a safe-area anchor does. An object without one keeps
// its place relative to its parent, so a canvas's child stays where it is from the frame's centre.
// With `fit` the object shrinks about its pivot, children and all, where its rectangle would
// not fit inside the area (a tall card on a landscape phone).
class RectTransform : public Component {
  public:
    RectTransform() { needs_ = kNeedsUpdate; }
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    std::string area = "safe";
    bool fit = false; // shrink the object, children and all, until its rectangle fits in the area
    Vec2 margin{
        0, 0}; // with fit: the reference pixels of the area's width and height left free (a banner's room)
    // Places the object for the world's screen now.
    void apply();
    void awake() override { apply(); }
    void onEnable() override { apply(); }
    void update() override { apply(); }
    Vec2 baseSize{-1, -1}; // the image's or text's size as written, taken when first laid out
    static void describe(TypeBuilder<RectTransform>& b);
};

class Image : public Component {
  public:
    std::string sprite;
    Color color;
    Vec2 size{100, 100}; // reference pixels
    float fillAmount = 1;
    std::string fillMethod = "none"; // or "horizontal"
    bool raycastTarget = true;
    bool preserveAspect = false;
    bool bleed = false; // a background: its edge texels are carried out to the screen's edges
    static void describe(TypeBuilder<Image>& b);
};

class Text : public Component {
  public:
    std::string text;
    int fontSize = 48;
    Color color{0.2f, 0.15f, 0.2f, 1};
    Vec2 size{400, 100};
    std::string align = "center"; // left, center, right
    Color outline{0, 0, 0, 0};    // drawn when alpha > 0
    // A string id (Strings.h): the text is the current language's for it, "{n}" read as keyArg.
    std::string key, keyArg;
    // Gives the label an id and its text now.
    void setKey(const std::string& id, const std::string& arg = "");
    // The text of its id again (after a change of language); nothing for a label without one.
    void relabel();
    static void describe(TypeBuilder<Text>& b);
};

// One click binding of a button: call TYPE.OPERATION on the target's component, with arg.
struct ClickBinding {
    Ref<Object> target;
    std::string call;
    Ref<Object> arg;
    static void describe(Fields<ClickBinding>& f);
};

class Button : public Component {
  public:
    bool interactable = true;
    std::vector<ClickBinding> onClick;
    // Listeners added by code, called after the bindings of the scene file.
    std::vector<std::function<void()>> listeners;
    // Runs every binding in order; errors are logged and the next binding still runs.
    void click();
    static void describe(TypeBuilder<Button>& b);
};

// Places the children of its object in a grid by sibling index (row by row, left to right),
// in reference pixels around the object's centre. Keeps them placed every frame.
class GridLayout : public Component {
  public:
    GridLayout() { needs_ = kNeedsUpdate; }
    int columns = 3;
    Vec2 cellSize{260, 260};
    Vec2 spacing{80, 30};
    void apply();
    void awake() override { apply(); }
    void update() override { apply(); }
    static void describe(TypeBuilder<GridLayout>& b);
};

class Camera : public Component {
  public:
    float orthographicSize = 5; // half the view height in world units
    Color background{0.1f, 0.1f, 0.15f, 1};
    int depth = 0;
    std::vector<int> layers{0};
    bool overUI = false; // drawn after the canvases (the finish camera's confetti)
    static void describe(TypeBuilder<Camera>& b);
    // The main camera: the first enabled camera tagged "MainCamera".
    static Camera* main();
    Vec3 screenToWorld(Vec2 screen) const; // reference pixels, y down
    Vec2 worldToScreen(Vec3 world) const;
    float pixelsPerUnit() const { return kScreenH / 2 / orthographicSize; }
};

// The restartable shake carried by a camera: moves the view, not the camera's transform.
class CameraShake : public Component {
  public:
    float duration = 0.5f;
    float strength = 0.2f; // world units
    float frequency = 25;
    void restartAndPlay();
    Vec3 offset(double now) const;
    bool shaking(double now) const { return startedAt >= 0 && now - startedAt < duration; }
    double nextFrameAt(double now) const override { return shaking(now) ? now : kNever; }
    double startedAt = -1;
    // With reduced motion the view does not move: it dims a little and clears again instead.
    static inline bool reducedMotion = false;
    static constexpr float kFadeSeconds = 0.6f, kFadeDim = 0.22f;
    double fadeStartedAt = -1;
    // How dark the gentle fade makes the view at `now` (0: not fading).
    float fadeAlpha(double now) const;
    static void describe(TypeBuilder<CameraShake>& b);
};

// A particle effect. Emission is stateless: particle k of a play is born at a known time with
// a known random seed, so frames cost nothing until they are drawn.
class ParticleSystem : public Component {
  public:
    std::string sprite = "fx_soft";
    float rate = 10;    // particles per second while playing
    int burst = 0;      // particles at once when play starts
    float duration = 0; // seconds of emission per play; 0: until stopped
    float lifetime = 1; // seconds
    float speed = 1;    // world units per second (UI: pixels per second)
    float speedJitter = 0.3f;
    float direction = 90; // degrees, 90 is up
    float spread = 30;    // degrees either side
    float size = 0.3f;    // start size in world units (UI: pixels)
    float sizeEnd = 0.1f;
    Color colorStart;
    Color colorEnd{1, 1, 1, 0};
    float gravity = 0;          // units per second squared, down
    Vec2 shape{0, 0};           // emission box half extents
    float spin = 0;             // degrees per second
    bool randomRotation = true; // off for drops and flames, which must stay upright
    bool playOnAwake = false;
    int layer = 0;
    int sortingOrder = 10;

    void play(bool withChildren = true);
    void stop(bool withChildren = true);
    bool isPlaying() const;
    void awake() override;
    void onEnable() override;
    // Particles are drawn at most kParticleRate times a second: the next such frame while any
    // is alive or to be born.
    double nextFrameAt(double now) const override;
    static constexpr double kParticleRate = 30;

    struct Particle {
        Vec3 pos;
        float size, rotation;
        Color color;
    };
    // The particles alive at `now`, in emission order.
    void particlesAt(double now, std::vector<Particle>& out) const;
    double playedAt = -1, stoppedAt = -1;
    unsigned seed = 1;
    static void describe(TypeBuilder<ParticleSystem>& b);
};

// Keyframed clips and a tiny state machine, loaded from assets/clips/CONTROLLER.json.
struct AnimTrack {
    std::vector<std::string> path; // names of the child path from the animator's object, none for itself
    std::string prop;              // position, rotation, scale, sprite, color, active
    std::vector<std::pair<float, std::vector<float>>> keys;
    std::vector<std::pair<float, std::string>> spriteKeys;
};
struct AnimEvent {
    float time;
    std::string call; // TYPE.OPERATION on the animator's object
};
struct AnimClip {
    float length = 1;
    bool loop = true;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;
};
struct AnimTransition {
    std::string from, to, param;
    bool value = true;
};
struct AnimController {
    std::string defaultState;
    std::map<std::string, AnimClip> states;
    std::vector<AnimTransition> transitions;
};

class Animator : public Component {
  public:
    Animator() { needs_ = kNeedsUpdate; }
    std::string controller;
    float speed = 1;
    std::string state; // the state playing now

    void play(const std::string& stateName);
    void setBool(const std::string& param, bool value);
    bool getBool(const std::string& param) const;
    void awake() override;
    void update() override;
    // The next key at which a stepped track (a sprite, on or off) changes, the next event, and
    // while a track moves between two different keys, the next of kAnimationRate frames a second.
    double nextFrameAt(double now) const override;
    static constexpr double kAnimationRate = 30;
    float stateTime = 0;
    std::map<std::string, bool> params;
    static void describe(TypeBuilder<Animator>& b);

  private:
    void enter(const std::string& s);
    void apply(const AnimClip& clip, float t);
    const AnimController* ctl_ = nullptr;
};

// One audio source: added by the sound manager at run time, one per named sound.
class AudioSource : public Component {
  public:
    std::string soundName; // the name scripts address it by (for the journal)
    std::string clip;      // assets/sounds/CLIP.wav
    float volume = 1, pitch = 1;
    bool loop = false, playOnAwake = false;

    void play();
    void stop();
    void pause();
    bool isPlaying() const;
    void onDestroy() override;
    double startedAt = -1, pausedAt = -1;
    int channel = -1; // owned by the audio backend
    static void describe(TypeBuilder<AudioSource>& b);
};

// Calls TYPE.OPERATION on target's component, as a button or an animation event does. On a
// bad name returns false with the reason in err; errors inside the operation are logged.
bool callOperation(Object& target, const std::string& call, Object* arg, std::string& err);

void registerEngineTypes();

} // namespace pt
