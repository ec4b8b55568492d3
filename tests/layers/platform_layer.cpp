// Built with the platform's include paths only: it reaches the engine and itself, not the game
// or the app.
#if !__has_include("engine/World.h") || !__has_include("platform/DragTranslate.h")
#error "the platform cannot see the engine or its own headers"
#endif
#if __has_include("game/GameTypes.h") || __has_include("app/Autoplay.h")
#error "the platform can see a layer above it"
#endif
#if __has_include(<SDL.h>)
#error "the platform can see SDL"
#endif
