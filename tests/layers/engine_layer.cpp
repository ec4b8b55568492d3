// Built with the engine's include paths only: the engine reaches its own headers and none of
// the layers above it. If this stops compiling, a build setting let a higher layer leak down.
#if !__has_include("engine/World.h")
#error "the engine cannot see its own headers"
#endif
#if __has_include("platform/DragTranslate.h") || __has_include("game/GameTypes.h") ||                        \
                                                               __has_include("app/Autoplay.h")
#error "the engine can see a layer above it"
#endif
#if __has_include(<SDL.h>)
#error "the engine core can see SDL"
#endif
