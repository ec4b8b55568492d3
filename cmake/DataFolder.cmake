# The game's data folder in the build tree, ${PT_DATA_DIR} (build/assets), laid out as it is
# installed (share/pairtales), so the game finds it next to itself and needs no baked-in path:
#   scenes/ templates/ clips/   links to the source tree's folders (an edit shows without a build)
#   sprites/                    PNG rasterised from assets/sprites/*.svg, and their index.txt
#   sounds/                     WAV from the synthesiser (tools/synth)
#   fonts/                      the one typeface, copied from Debian's fonts-dejavu-core
#   icons/pairtales.png         the window icon, from assets/icons/pairtales.svg
# Also: ${PT_ICON_DIR} (build/icons/hicolor/SIZE/apps/) for the desktop, and the object library
# pt_build_tree_data that points the build tree's own programs (tests, benchmarks, fuzzers) here.
# Target: game_data (everything above).

set(PT_DATA_DIR ${CMAKE_BINARY_DIR}/assets)
set(PT_APP_ID net.pairtales.PairTales)
set(PT_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
set(PT_ICON_SIZES 16 24 32 48 64 128 256 512)
set(PT_WINDOW_ICON_SIZE 64)

file(MAKE_DIRECTORY ${PT_DATA_DIR})
foreach(dir scenes templates clips)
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
set(SPRITE_INDEX ${PT_DATA_DIR}/sprites/index.txt)
add_custom_command(OUTPUT ${SPRITE_INDEX}
  COMMAND ${PT_SPRITEINDEX_EXECUTABLE} ${SPRITE_INDEX} ${PT_DATA_FILES}
  DEPENDS ${PT_DATA_FILES} ${PT_SPRITEINDEX_EXECUTABLE} VERBATIM)
add_custom_target(sprites ALL DEPENDS ${PT_DATA_FILES} ${SPRITE_INDEX})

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

# DejaVu is free (Bitstream Vera licence): the file and its licence travel with the game.
find_file(PT_FONT_FILE DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED
  DOC "the game's typeface (Debian: fonts-dejavu-core)")
find_file(PT_FONT_LICENSE copyright PATHS /usr/share/doc/fonts-dejavu-core NO_DEFAULT_PATH
  DOC "licence of the typeface (Debian: fonts-dejavu-core)")
set(font_files ${PT_DATA_DIR}/fonts/DejaVuSans-Bold.ttf)
add_custom_command(OUTPUT ${PT_DATA_DIR}/fonts/DejaVuSans-Bold.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${PT_FONT_FILE} ${PT_DATA_DIR}/fonts/DejaVuSans-Bold.ttf
  DEPENDS ${PT_FONT_FILE} VERBATIM)
if(PT_FONT_LICENSE)
  list(APPEND font_files ${PT_DATA_DIR}/fonts/DejaVu-LICENSE)
  add_custom_command(OUTPUT ${PT_DATA_DIR}/fonts/DejaVu-LICENSE
    COMMAND ${CMAKE_COMMAND} -E copy ${PT_FONT_LICENSE} ${PT_DATA_DIR}/fonts/DejaVu-LICENSE
    DEPENDS ${PT_FONT_LICENSE} VERBATIM)
endif()

add_custom_target(game_data ALL DEPENDS ${icon_files} ${font_files})
add_dependencies(game_data sprites sounds)

# Linked into the tests, benchmarks and fuzzers (never into the game): they live in subfolders of
# the build tree, so they are told where its data folder is.
add_library(pt_build_tree_data OBJECT ${CMAKE_SOURCE_DIR}/tests/build_tree_data.cpp)
target_link_libraries(pt_build_tree_data PRIVATE pt_engine)
target_compile_definitions(pt_build_tree_data PRIVATE PT_DATA_DIR="${PT_DATA_DIR}")
