// Built-in components: their registered fields and their small behaviours.
#include "Components.h"

#include "AssetCache.h"

#include "Journal.h"
#include "Physics2D.h"
#include "Registry.h"
#include "SoundLength.h"
#include "Strings.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace pt {

// Each string is the name a member is registered under. The two are paired by hand, so renaming
// the C++ member leaves the registered name as it was.
void SpriteRenderer::describe(TypeBuilder<SpriteRenderer>& b) {
    b.field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("flipX", &SpriteRenderer::flipX)
        .field("sortingOrder", &SpriteRenderer::sortingOrder)
        .field("layer", &SpriteRenderer::layer)
        .field("maskInteraction", &SpriteRenderer::maskInteraction)
        .field("bleed", &SpriteRenderer::bleed);
}

void SpriteMask::describe(TypeBuilder<SpriteMask>& b) {
    b.field("size", &SpriteMask::size);
}

void Canvas::describe(TypeBuilder<Canvas>& b) {
    b.field("sortOrder", &Canvas::sortOrder).field("match", &Canvas::match);
}

// A factor that is 1 or more: any match other than "shrink" gives 1, and the leading 1.f keeps a
// small safe area from scaling the canvas down. A safe area 1.25 times kScreenW wide and exactly
// kScreenH tall gives 1.25, the larger of the two ratios.
float Canvas::scaleOnScreen() const {
    if (match != "shrink") return 1;
    // Large enough that the frame covers the safe area, measured in the world's scale.
    ScreenRect safe = object().world().screen.safe();
    return std::max({1.f, safe.w() / kScreenW, safe.h() / kScreenH});
}

void Image::describe(TypeBuilder<Image>& b) {
    b.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("size", &Image::size)
        .field("fillAmount", &Image::fillAmount)
        .field("fillMethod", &Image::fillMethod)
        .field("raycastTarget", &Image::raycastTarget)
        .field("preserveAspect", &Image::preserveAspect)
        .field("bleed", &Image::bleed);
}

void Text::describe(TypeBuilder<Text>& b) {
    b.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("size", &Text::size)
        .field("align", &Text::align)
        .field("outline", &Text::outline)
        .field("key", &Text::key)
        .field("keyArg", &Text::keyArg);
}

// Both members are stored before relabel() reads them. An empty id detaches the label from the
// string table and leaves the present text standing.
void Text::setKey(const std::string& id, const std::string& arg) {
    key = id;
    keyArg = arg;
    relabel();
}

void Text::relabel() {
    if (!key.empty()) text = strings().get(key, keyArg);
}

// Takes Fields rather than TypeBuilder: a binding is an element of Button's onClick list, not a
// component that registerEngineTypes adds.
void ClickBinding::describe(Fields<ClickBinding>& f) {
    f.field("target", &ClickBinding::target)
        .field("call", &ClickBinding::call)
        .field("arg", &ClickBinding::arg);
}

// Splits "Type.Operation"; false when the text has no dot.
static bool splitCall(const std::string& call, std::string& type, std::string& op) {
    // The first dot splits, so "A.B.C" gives type "A" and operation "B.C". Empty halves pass here
    // and are left to the lookups in callOperation.
    auto dot = call.find('.');
    if (dot == std::string::npos) return false;
    type = call.substr(0, dot);
    op = call.substr(dot + 1);
    return true;
}

// Resolves type, then operation, then the component on the target, and the first step that fails
// sets err and returns false before anything has been called. True means the operation was found
// and handed to World::guard; it says nothing of how the operation itself went.
bool callOperation(Object& target, const std::string& call, Object* arg, std::string& err) {
    std::string type, op;
    if (!splitCall(call, type, op)) {
        err = "'" + call + "' is not TYPE.OPERATION";
        return false;
    }
    const TypeInfo* t = Registry::get().find(type);
    if (!t) {
        err = "unknown component type '" + type + "'";
        return false;
    }
    const OpInfo* o = t->op(op);
    if (!o) {
        err = "'" + type + "' has no operation '" + op + "'";
        return false;
    }
    Component* c = target.getComponent(*t);
    if (!c) {
        err = "'" + target.path() + "' has no " + type;
        return false;
    }
    World::guard([&] { o->call(*c, arg); }, call.c_str());
    return true;
}

// Runs the bindings in list order, then the listeners. A binding that cannot be resolved is logged
// with the button's path and the next one still runs.
void Button::click() {
    auto bindings = onClick; // a binding may destroy this button
    for (auto& b : bindings) {
        Object* t = b.target.get();
        std::string err;
        if (!t)
            logError("button " + object().path() + ": click target is missing");
        else if (!callOperation(*t, b.call, b.arg.get(), err))
            logError("button " + object().path() + ": " + err);
    }
    // Copied after the bindings have run, and iterated as a copy so that a listener may change the
    // list without upsetting this loop.
    auto calls = listeners;
    for (auto& fn : calls)
        World::guard(fn, "button listener");
}

// Centres the grid on the parent's origin and fills it row by row from the top left. With 5
// children, 3 columns, cells of 100 and spacing of 10, there are 2 rows; w is 320 and h is 210, so
// the columns sit at x -110, 0 and 110 and the rows at y 55 and -55.
void GridLayout::apply() {
    Object& o = object();
    size_t n = o.childCount();
    if (n == 0 || columns < 1) return;
    // cols is capped at n so that a single short row is centred on the cells it really has; rows
    // is n / columns rounded up.
    size_t cols = std::min(n, size_t(columns)), rows = (n + size_t(columns) - 1) / size_t(columns);
    float w = float(cols) * cellSize.x + float(cols - 1) * spacing.x;
    float h = float(rows) * cellSize.y + float(rows - 1) * spacing.y;
    for (size_t i = 0; i < n; ++i) {
        Object* c = o.child(i);
        // A child about to be destroyed is not moved, but it still counts in n and keeps its cell,
        // so its siblings do not shift.
        if (c->destroyPending()) continue;
        size_t col = i % size_t(columns), row = i / size_t(columns);
        c->localPosition.x = -w / 2 + cellSize.x / 2 + float(col) * (cellSize.x + spacing.x);
        c->localPosition.y = h / 2 - cellSize.y / 2 - float(row) * (cellSize.y + spacing.y);
    }
}

void GridLayout::describe(TypeBuilder<GridLayout>& b) {
    b.field("columns", &GridLayout::columns)
        .field("cellSize", &GridLayout::cellSize)
        .field("spacing", &GridLayout::spacing);
}

void Button::describe(TypeBuilder<Button>& b) {
    b.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}

void Camera::describe(TypeBuilder<Camera>& b) {
    b.field("orthographicSize", &Camera::orthographicSize)
        .field("background", &Camera::background)
        .field("depth", &Camera::depth)
        .field("layers", &Camera::layers)
        .field("overUI", &Camera::overUI);
}

// Takes the first match in the world's object order, and null when there is none. A tagged object
// whose camera is absent or disabled does not end the search.
Camera* Camera::main() {
    Camera* found = nullptr;
    World::current().forEachObject([&](Object& o) {
        if (found || o.tag != "MainCamera" || !o.activeInHierarchy()) return;
        if (auto* c = o.getComponent<Camera>(); c && c->enabled()) found = c;
    });
    return found;
}

// Screen y grows downward and world y upward, hence the swapped subtraction. At 100 pixels per
// unit, a point 200 pixels right of the centre and 100 above it lies 2 units right of the camera
// and 1 above. worldToScreen is the inverse for x and y, and must change together with this.
Vec3 Camera::screenToWorld(Vec2 s) const {
    Vec3 c = object().position();
    float ppu = pixelsPerUnit();
    return {c.x + (s.x - kScreenW / 2) / ppu, c.y + (kScreenH / 2 - s.y) / ppu, 0};
}

Vec2 Camera::worldToScreen(Vec3 w) const {
    Vec3 c = object().position();
    float ppu = pixelsPerUnit();
    return {kScreenW / 2 + (w.x - c.x) * ppu, kScreenH / 2 - (w.y - c.y) * ppu};
}

// With reducedMotion a brief dimming replaces the shake, and startedAt is left alone. Otherwise a
// call during a shake begins it again at full strength, since offset() measures from startedAt.
void CameraShake::restartAndPlay() {
    if (reducedMotion) {
        fadeStartedAt = world().time;
        journal().write("camera.fade");
        return;
    }
    startedAt = world().time;
    world().watch(*this);
    journal().write("camera.shake");
}

// Half a sine wave: 0 at the start, kFadeDim halfway through kFadeSeconds, and back to 0 at the
// end. A negative fadeStartedAt means no fade has begun.
float CameraShake::fadeAlpha(double now) const {
    if (fadeStartedAt < 0 || now - fadeStartedAt >= kFadeSeconds || now < fadeStartedAt) return 0;
    return kFadeDim * std::sin(float(now - fadeStartedAt) / kFadeSeconds * 3.14159265f);
}

// Computed from the time alone, so skipped frames do not alter the path. k falls linearly from 1
// to 0: with a duration of 0.5, the swing is halved at 0.25 seconds. The axes use different rates
// so that the motion is not a straight line.
Vec3 CameraShake::offset(double now) const {
    if (!shaking(now)) return {};
    float t = float(now - startedAt), k = 1 - t / duration;
    return {strength * k * std::sin(t * frequency * 6.283f),
            strength * k * 0.6f * std::cos(t * frequency * 4.1f), 0};
}

// Registering RestartAndPlay as an operation lets a click binding reach it through callOperation
// as "CameraShake.RestartAndPlay".
void CameraShake::describe(TypeBuilder<CameraShake>& b) {
    b.field("duration", &CameraShake::duration)
        .field("strength", &CameraShake::strength)
        .field("frequency", &CameraShake::frequency)
        .op("RestartAndPlay", &CameraShake::restartAndPlay);
}

// ---- particles ----

void ParticleSystem::awake() {
    // An FNV-1a hash of the object's path: the same path gives the same particles in every run,
    // while systems at different paths generally look different.
    seed = 2166136261u;
    for (char ch : object().path())
        seed = (seed ^ uint8_t(ch)) * 16777619u;
}

// Like a phone engine's effects, "play on awake" starts the effect each time it is enabled.
void ParticleSystem::onEnable() {
    if (playOnAwake) play(false);
    // Also covers a system with playOnAwake off that was started earlier and is now enabled again.
    if (playedAt >= 0) world().watch(*this);
}

// Asks for frames until the last particle has died, not just until emission ends. Played at 10
// with a duration of 2 and a lifetime of 1, it goes on until 13. A stop before the duration is up
// brings that end forward.
double ParticleSystem::nextFrameAt(double now) const {
    if (playedAt < 0) return kNever;
    double end = stoppedAt >= 0 ? stoppedAt : kNever;
    if (duration > 0) end = std::min(end, playedAt + double(duration));
    if (now >= end + double(lifetime)) return kNever; // the last one has faded
    return now + 1 / kParticleRate;
}

void ParticleSystem::play(bool withChildren) {
    playedAt = world().time;
    stoppedAt = -1;
    world().watch(*this);
    journal().write("particle.play", {{"object", object().path()}});
    if (!withChildren) return;
    // The recursion passes through children that have a ParticleSystem themselves; a system
    // beneath a child without one is not reached.
    for (size_t i = 0; i < object().childCount(); ++i)
        if (auto* p = object().child(i)->getComponent<ParticleSystem>()) p->play(true);
}

void ParticleSystem::stop(bool withChildren) {
    // playedAt is kept, so particles already born live out their lifetime. The check keeps a
    // second stop from moving the first one's time.
    if (isPlaying()) stoppedAt = world().time;
    journal().write("particle.stop", {{"object", object().path()}});
    if (!withChildren) return;
    for (size_t i = 0; i < object().childCount(); ++i)
        if (auto* p = object().child(i)->getComponent<ParticleSystem>()) p->stop(true);
}

// A stopped system counts as not playing at once, even while its last particles fade. One that
// runs out its duration counts as playing for a further lifetime, and a duration of 0 or less has
// no end.
bool ParticleSystem::isPlaying() const {
    if (playedAt < 0 || stoppedAt >= 0) return false;
    return duration <= 0 || world().time - playedAt < duration + lifetime;
}

// A stateless random number from 0 up to but not including 1; the 24 bits kept fit a float
// exactly. The salt gives one particle independent values for angle, speed, x, y and rotation.
static float hash01(unsigned seed, unsigned k, unsigned salt) {
    unsigned h = seed ^ (k * 0x9E3779B1u) ^ (salt * 0x85EBCA77u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / float(0x1000000);
}

// Rebuilds every live particle from now, the seed and its number, with no state between frames, so
// any moment can be drawn in any order. Results are appended to out, which is not cleared here.
void ParticleSystem::particlesAt(double now, std::vector<Particle>& out) const {
    if (playedAt < 0) return;
    double endEmit = stoppedAt >= 0 ? stoppedAt : now;
    if (duration > 0) endEmit = std::min(endEmit, playedAt + duration);
    double first = std::max(playedAt, now - double(lifetime));
    Vec3 origin = object().position();
    auto emit = [&](unsigned k, double born) {
        float age = float(now - born);
        // The final word on who is alive, as the loop's rounded bounds may include a particle
        // exactly one lifetime old.
        if (age < 0 || age >= lifetime) return;
        float u = age / lifetime;
        // hash * 2 - 1 spans -1 to 1, so spread is the deviation to either side: direction 90 with
        // spread 15 gives 75 to 105 degrees.
        float ang = (direction + (hash01(seed, k, 1) * 2 - 1) * spread) * kDegToRad;
        float sp = speed * (1 + (hash01(seed, k, 2) * 2 - 1) * speedJitter);
        // The origin is the object's present position, so particles in flight move along with it.
        // shape is half the size of the spawn box, and positive gravity pulls down.
        Vec3 p = {origin.x + (hash01(seed, k, 3) * 2 - 1) * shape.x + std::cos(ang) * sp * age,
                  origin.y + (hash01(seed, k, 4) * 2 - 1) * shape.y + std::sin(ang) * sp * age -
                      0.5f * gravity * age * age,
                  origin.z};
        Color c{lerp(colorStart.r, colorEnd.r, u), lerp(colorStart.g, colorEnd.g, u),
                lerp(colorStart.b, colorEnd.b, u), lerp(colorStart.a, colorEnd.a, u)};
        out.push_back(
            {p, lerp(size, sizeEnd, u), spin * age + (randomRotation ? hash01(seed, k, 5) * 360 : 0), c});
    };
    for (int k = 0; k < burst; ++k)
        emit(unsigned(k), playedAt);
    // Must come before the next line's births, which divide by rate.
    if (rate <= 0) return;
    // Visits just the births that can still be alive. With rate 10, lifetime 1, playedAt 0 and now
    // 5, k runs from 40 to 50; number 40 is exactly 1 second old and emit drops it, leaving ten.
    // Adding burst to k keeps these numbers apart from the burst's, so no two share a hash.
    long k0 = long(std::ceil((first - playedAt) * rate)), k1 = long(std::floor((endEmit - playedAt) * rate));
    for (long k = std::max(0L, k0); k <= k1; ++k)
        emit(unsigned(k + burst), playedAt + double(k) / rate);
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& b) {
    b.field("sprite", &ParticleSystem::sprite)
        .field("rate", &ParticleSystem::rate)
        .field("burst", &ParticleSystem::burst)
        .field("duration", &ParticleSystem::duration)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("speed", &ParticleSystem::speed)
        .field("speedJitter", &ParticleSystem::speedJitter)
        .field("direction", &ParticleSystem::direction)
        .field("spread", &ParticleSystem::spread)
        .field("size", &ParticleSystem::size)
        .field("sizeEnd", &ParticleSystem::sizeEnd)
        .field("colorStart", &ParticleSystem::colorStart)
        .field("colorEnd", &ParticleSystem::colorEnd)
        .field("gravity", &ParticleSystem::gravity)
        .field("shape", &ParticleSystem::shape)
        .field("spin", &ParticleSystem::spin)
        .field("randomRotation", &ParticleSystem::randomRotation)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("layer", &ParticleSystem::layer)
        .field("sortingOrder", &ParticleSystem::sortingOrder);
}

// ---- audio sources ----

void AudioSource::play() {
    // Starts from the beginning even when paused. The times and the journal entry are kept without
    // a backend too, so game logic does not depend on a sound device.
    startedAt = world().time;
    pausedAt = -1;
    journal().write("sound.play", {{"name", soundName}});
    if (auto* be = world().backend) be->audioPlay(*this);
}

void AudioSource::stop() {
    startedAt = -1;
    pausedAt = -1;
    journal().write("sound.stop", {{"name", soundName}});
    if (auto* be = world().backend) be->audioStop(*this);
}

void AudioSource::pause() {
    // Pausing again keeps the first pause time, because a paused source no longer counts as
    // playing.
    if (isPlaying()) pausedAt = world().time;
    journal().write("sound.pause", {{"name", soundName}});
    if (auto* be = world().backend) be->audioPause(*this);
}

bool AudioSource::isPlaying() const {
    if (startedAt < 0 || pausedAt >= 0) return false;
    if (loop) return true;
    double len = world().backend ? world().backend->clipLength(clip) : 0;
    return world().time - startedAt < len / std::max(0.01f, std::fabs(pitch));
}

void AudioSource::onDestroy() {
    // startedAt stays set after a clip ends or is paused, so the backend is told in those cases
    // too, before this source is gone.
    if (startedAt >= 0)
        if (auto* be = world().backend) be->audioStop(*this);
}

void AudioSource::describe(TypeBuilder<AudioSource>& b) {
    b.field("soundName", &AudioSource::soundName)
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake);
}

// Clip length from the header of the clip's sound file, read once per file.
double Backend::clipLength(const std::string& clip) {
    static AssetCache<double> lengths;
    std::string file;
    try {
        file = soundAssetPath(clip);
    } catch (const std::invalid_argument& e) {
        // isPlaying() may ask for the same clip again and again, so a bad name is reported once
        // and then quietly gives 0.
        static std::set<std::string> told;
        if (told.insert(clip).second)
            logWarning(std::string("sound clip ") + e.what() + "; it is not played");
        return 0;
    }
    return lengths.get(file, [&clip](const std::string& f) {
        std::string why;
        double s = soundSeconds(f, &why);
        if (!why.empty())
            logWarning("sound clip '" + clip + "' cannot be loaded from " + f + " (" + why + ")");
        return s;
    });
}

// These names are what callOperation looks up, so a click binding's "TYPE.OPERATION" text depends
// on them, and lookups of these types fail until this has run.
void registerEngineTypes() {
    auto& r = Registry::get();
    r.add<SpriteRenderer>("SpriteRenderer");
    r.add<SpriteMask>("SpriteMask");
    r.add<Canvas>("Canvas");
    r.add<RectTransform>("RectTransform");
    r.add<Image>("Image");
    r.add<Text>("Text");
    r.add<Button>("Button");
    r.add<GridLayout>("GridLayout");
    r.add<Camera>("Camera");
    r.add<CameraShake>("CameraShake");
    r.add<ParticleSystem>("ParticleSystem");
    r.add<Animator>("Animator");
    r.add<AudioSource>("AudioSource");
    r.add<BoxCollider2D>("BoxCollider2D");
    r.add<CircleCollider2D>("CircleCollider2D");
    r.add<PointerEvents>("PointerEvents");
}

} // namespace pt
