# The game's data folder in the build tree, ${PT_DATA_DIR} (build/assets), laid out as it is
# installed (share/pairtales), so the game finds it next to itself and needs no baked-in path:
#   scenes/ templates/ clips/   links to the source tree's folders (an edit shows without a build)
#   strings/                    the same: one string table a language, and the list of languages
#   sprites/                    PNG rasterised from assets/sprites/*.svg, and their index.list;
#     sprites/0.5x/             the same at half size (pt_sprite_set), for windows that small
#   sounds/                     WAV from the synthesiser (tools/synth)
#   fonts/                      glyph subsets of Debian's Noto fonts for the string tables (stack.list)
#   icons/pairtales.png         the window icon, from assets/icons/pairtales.svg
# Also: ${PT_ICON_DIR} (build/icons/hicolor/SIZE/apps/) for the desktop, and the object library
# pt_build_tree_data that points the build tree's own programs (tests, benchmarks, fuzzers) here.
# Target: game_data (everything above).

set(PT_DATA_DIR ${CMAKE_BINARY_DIR}/assets)
set(PT_APP_ID net.pairtales.pairtales)
set(PT_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
set(PT_ICON_SIZES 16 24 32 48 64 128 256 512)
set(PT_WINDOW_ICON_SIZE 64)

file(MAKE_DIRECTORY ${PT_DATA_DIR})
foreach(dir scenes templates clips strings)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/assets/${dir} ${PT_DATA_DIR}/${dir} SYMBOLIC)
endforeach()

add_subdirectory(tools/synth)  # sounds, into ${PT_DATA_DIR}/sounds

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
file(GLOB SPRITE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/sprites/*.svg)
set(PT_DATA_FILES)
foreach(svg ${SPRITE_SOURCES})
  get_filename_component(name ${svg} NAME_WE)
  set(png ${PT_DATA_DIR}/sprites/${name}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PT_DATA_DIR}/sprites
    COMMAND ${RSVG_CONVERT} -o ${png} ${svg}
    DEPENDS ${svg} VERBATIM)
  list(APPEND PT_DATA_FILES ${png})
endforeach()
# The sprite index: every sprite's size, visible box and opacity, so nothing has to decode a
# picture to lay it out. PT_SPRITEINDEX_EXECUTABLE names a host build when cross-compiling.
if(NOT PT_SPRITEINDEX_EXECUTABLE)
  add_executable(spriteindex ${CMAKE_SOURCE_DIR}/tools/spriteindex/spriteindex.cpp)
  target_link_libraries(spriteindex PRIVATE PkgConfig::SDL2)
  set(PT_SPRITEINDEX_EXECUTABLE $<TARGET_FILE:spriteindex>)
endif()
set(SPRITE_INDEX ${PT_DATA_DIR}/sprites/index.list)
add_custom_command(OUTPUT ${SPRITE_INDEX}
  COMMAND ${PT_SPRITEINDEX_EXECUTABLE} ${SPRITE_INDEX} ${PT_DATA_FILES}
  DEPENDS ${PT_DATA_FILES} ${PT_SPRITEINDEX_EXECUTABLE} VERBATIM)
# pt_sprite_set(SCALE OUTDIR SVG...): every drawing rasterised at SCALE times its reference size
# into OUTDIR/NAME.png, into the list named by the variable PT_SPRITE_SET_FILES. One way to make a
# smaller (or larger) set of the sprites, for any build that wants one.
function(pt_sprite_set scale outdir)
  set(out)
  foreach(svg ${ARGN})
    get_filename_component(name ${svg} NAME_WE)
    set(png ${outdir}/${name}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND ${RSVG_CONVERT} -z ${scale} -o ${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND out ${png})
  endforeach()
  set(PT_SPRITE_SET_FILES ${out} PARENT_SCOPE)
endfunction()
# The window's smaller sets, sprites/<SCALE>x/ (the list the game knows is kSpriteSets in
# src/engine/backend/Pictures.cpp): a 540 x 960 window decodes a quarter of the texels, drawn at
# that size rather than shrunk at start.
set(PT_SPRITE_SCALES 0.5)
set(sprite_set_files)
foreach(scale ${PT_SPRITE_SCALES})
  pt_sprite_set(${scale} ${PT_DATA_DIR}/sprites/${scale}x ${SPRITE_SOURCES})
  list(APPEND sprite_set_files ${PT_SPRITE_SET_FILES})
endforeach()
add_custom_target(sprites ALL DEPENDS ${PT_DATA_FILES} ${SPRITE_INDEX} ${sprite_set_files})

# Icons: the window's, and one per size for the desktop's icon theme.
set(icon_svg ${CMAKE_SOURCE_DIR}/assets/icons/pairtales.svg)
set(icon_png ${PT_DATA_DIR}/icons/pairtales.png)
add_custom_command(OUTPUT ${icon_png}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PT_DATA_DIR}/icons
  COMMAND ${RSVG_CONVERT} -w ${PT_WINDOW_ICON_SIZE} -h ${PT_WINDOW_ICON_SIZE} -o ${icon_png} ${icon_svg}
  DEPENDS ${icon_svg} VERBATIM)
set(icon_files ${icon_png})
foreach(size ${PT_ICON_SIZES})
  set(png ${PT_ICON_DIR}/${size}x${size}/apps/${PT_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PT_ICON_DIR}/${size}x${size}/apps
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
    DEPENDS ${icon_svg} VERBATIM)
  list(APPEND icon_files ${png})
endforeach()

# Fonts: Noto (SIL Open Font Licence) cut down to the glyphs the string tables use, by
# tools/fonts/subset.py with python3-fonttools. Stack order: a text is drawn by the first font that
# has all of its characters (Latin and Cyrillic, then Arabic, then Japanese).
find_file(PT_FONT_LATIN NotoSans-Bold.ttf PATHS /usr/share/fonts/truetype/noto REQUIRED
  DOC "Latin and Cyrillic typeface (Debian: fonts-noto-core)")
find_file(PT_FONT_ARABIC NotoSansArabic-Bold.ttf PATHS /usr/share/fonts/truetype/noto REQUIRED
  DOC "Arabic typeface (Debian: fonts-noto-core)")
find_file(PT_FONT_CJK NotoSansCJK-Bold.ttc PATHS /usr/share/fonts/opentype/noto REQUIRED
  DOC "Japanese typeface (Debian: fonts-noto-cjk)")
# A python3 that has fontTools: Debian's own, even when another python3 comes first on the PATH.
foreach(candidate /usr/bin/python3 python3)
  execute_process(COMMAND ${candidate} -c "import fontTools.subset" RESULT_VARIABLE no_fonttools
    OUTPUT_QUIET ERROR_QUIET)
  if(no_fonttools EQUAL 0)
    set(PT_PYTHON3 ${candidate})
    break()
  endif()
endforeach()
if(NOT PT_PYTHON3)
  message(FATAL_ERROR "no python3 with fontTools (Debian: python3-fonttools)")
endif()
file(GLOB STRING_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/strings/*.json)
set(font_files ${PT_DATA_DIR}/fonts/latin.ttf ${PT_DATA_DIR}/fonts/arabic.ttf ${PT_DATA_DIR}/fonts/cjk.otf
  ${PT_DATA_DIR}/fonts/stack.list)
add_custom_command(OUTPUT ${font_files}
  COMMAND ${PT_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/fonts/subset.py ${CMAKE_SOURCE_DIR}/assets/strings
    ${PT_DATA_DIR}/fonts latin.ttf=${PT_FONT_LATIN} arabic.ttf@0.8=${PT_FONT_ARABIC} cjk.otf=${PT_FONT_CJK}:0
  DEPENDS ${STRING_TABLES} ${CMAKE_SOURCE_DIR}/tools/fonts/subset.py ${PT_FONT_LATIN} ${PT_FONT_ARABIC} ${PT_FONT_CJK}
  VERBATIM)
find_file(PT_FONT_LICENSE copyright PATHS /usr/share/doc/fonts-noto-core NO_DEFAULT_PATH
  DOC "licence of the typefaces (Debian: fonts-noto-core)")
if(PT_FONT_LICENSE)
  list(APPEND font_files ${PT_DATA_DIR}/fonts/Noto-LICENSE)
  add_custom_command(OUTPUT ${PT_DATA_DIR}/fonts/Noto-LICENSE
    COMMAND ${CMAKE_COMMAND} -E copy ${PT_FONT_LICENSE} ${PT_DATA_DIR}/fonts/Noto-LICENSE
    DEPENDS ${PT_FONT_LICENSE} VERBATIM)
endif()

add_custom_target(game_data ALL DEPENDS ${icon_files} ${font_files})
add_dependencies(game_data sprites sounds)

# Linked into the tests, benchmarks and fuzzers (never into the game): they live in subfolders of
# the build tree, so they are told where its data folder is.
add_library(pt_build_tree_data OBJECT ${CMAKE_SOURCE_DIR}/tests/build_tree_data.cpp)
target_link_libraries(pt_build_tree_data PRIVATE pt_engine)
target_compile_definitions(pt_build_tree_data PRIVATE PT_DATA_DIR="${PT_DATA_DIR}")
