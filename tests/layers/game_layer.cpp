// Built with the game's include paths only: it reaches the engine, the platform and itself, not
// the app or SDL.
#if !__has_include("engine/World.h") || !__has_include("platform/DragTranslate.h") ||                        \
                                                       !__has_include("game/GameTypes.h")
#error "the game cannot see the layers it builds on"
#endif
#if __has_include("app/Autoplay.h")
#error "the game can see the app"
#endif
#if __has_include(<SDL.h>)
#error "the game can see SDL"
#endif
