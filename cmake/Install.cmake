# Install rules: `cmake --install build --prefix PREFIX` lays the game out as
#   PREFIX/bin/pairtales                 (scripts/package moves it to /usr/games for the .deb)
#   PREFIX/share/pairtales/{scenes,templates,clips,strings,sprites,sounds,fonts,icons}/
#   PREFIX/share/man/man6/pairtales.6    written by tools/manual from the table --help prints
#   PREFIX/share/applications/net.pairtales.pairtales.desktop
#   PREFIX/share/icons/hicolor/SIZExSIZE/apps/net.pairtales.pairtales.png (and scalable/ SVG)
#   PREFIX/share/metainfo/net.pairtales.pairtales.metainfo.xml
# The game looks for its data at ../share/pairtales from its own folder, so bin/ and share/ are
# fixed here rather than taken from GNUInstallDirs. Only what the build makes is installed, never
# whatever else lies in the build tree's data folder.
# Also the target screenshots (not part of all): the metainfo's screenshots, taken by headless
# runs of the game into build/packaging/screenshots, to publish at PT_SCREENSHOT_URL.

install(TARGETS pairtales RUNTIME DESTINATION bin)

# The date of the release, for the metainfo and the manual page: the date of the latest entry in
# packaging/changelog (scripts/package checks that the entry is the version project() names).
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog pt_signoff REGEX "^ -- " LIMIT_COUNT 1)
if(NOT pt_signoff MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: no date in the latest entry's sign-off line '${pt_signoff}'")
endif()
set(pt_day ${CMAKE_MATCH_1})
math(EXPR pt_day "${pt_day} + 0") # "05" and "5" alike
set(pt_year ${CMAKE_MATCH_3})
set(pt_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND pt_months ${CMAKE_MATCH_2} pt_month)
if(pt_month LESS 0)
  message(FATAL_ERROR "packaging/changelog: no month in the latest entry's sign-off line '${pt_signoff}'")
endif()
math(EXPR pt_month "${pt_month} + 1")
foreach(part pt_day pt_month)
  if(${part} LESS 10)
    set(${part} 0${${part}})
  endif()
endforeach()
set(PT_RELEASE_DATE ${pt_year}-${pt_month}-${pt_day})

set(pt_share share/pairtales)
foreach(dir scenes templates clips strings)
  # From the source tree: the build tree only holds links to these. The string tables' review
  # sheet (REVIEW.md) is for translators, not for the game.
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/${dir} DESTINATION ${pt_share} PATTERN "*.md" EXCLUDE)
endforeach()
install(FILES ${PT_DATA_FILES} ${SPRITE_INDEX} DESTINATION ${pt_share}/sprites)
foreach(scale ${PT_SPRITE_SCALES})
  set(set_files ${sprite_set_files})
  list(FILTER set_files INCLUDE REGEX "/sprites/${scale}x/[^/]*$")
  install(FILES ${set_files} DESTINATION ${pt_share}/sprites/${scale}x)
endforeach()
install(FILES ${font_files} DESTINATION ${pt_share}/fonts)
install(FILES ${icon_png} DESTINATION ${pt_share}/icons)
# The synthesiser decides its own list of sounds: every WAV it wrote.
install(DIRECTORY ${SYNTH_SOUNDS_DIR}/ DESTINATION ${pt_share}/sounds FILES_MATCHING PATTERN "*.wav")

# The manual page, from the same table as --help.
add_executable(manual ${CMAKE_SOURCE_DIR}/tools/manual/manual.cpp)
target_link_libraries(manual PRIVATE pt_app)
set(PT_MANUAL ${CMAKE_BINARY_DIR}/packaging/pairtales.6)
add_custom_command(OUTPUT ${PT_MANUAL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND manual ${PROJECT_VERSION} ${PT_RELEASE_DATE} ${PT_MANUAL}
  DEPENDS manual VERBATIM)
add_custom_target(manual_page ALL DEPENDS ${PT_MANUAL})
install(FILES ${PT_MANUAL} DESTINATION share/man/man6)

# The screenshots: one headless run each from empty preferences, in English, the last frame
# written at exit. pt_screenshot(NAME WxH CAPTION OPTIONS...) adds one, and its entry in the
# metainfo (PT_SCREENSHOTS_XML); the first is the default one.
set(PT_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/packaging/screenshots)
set(PT_SCREENSHOT_URL https://pairtales.net/screenshots)
set(PT_SCREENSHOT_FILES)
set(PT_SCREENSHOTS_XML)
file(GLOB pt_screenshot_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/screenshots/*.script)
function(pt_screenshot name size caption)
  set(png ${PT_SCREENSHOT_DIR}/${name}.png)
  set(prefs ${PT_SCREENSHOT_DIR}/${name}-prefs/prefs.json)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${PT_SCREENSHOT_DIR}/${name}-prefs
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PT_SCREENSHOT_DIR}/${name}-prefs
    COMMAND $<TARGET_FILE:pairtales> --headless --seed 1 --lang en --prefs ${prefs} --size ${size}
      ${ARGN} --screenshot ${png}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${PT_SCREENSHOT_DIR}/${name}-prefs
    DEPENDS pairtales game_data ${pt_screenshot_scripts} VERBATIM)
  string(REPLACE "x" ";" wh ${size})
  list(GET wh 0 w)
  list(GET wh 1 h)
  set(type "")
  if(NOT PT_SCREENSHOT_FILES)
    set(type " type=\"default\"")
  endif()
  set(PT_SCREENSHOT_FILES ${PT_SCREENSHOT_FILES} ${png} PARENT_SCOPE)
  set(PT_SCREENSHOTS_XML "${PT_SCREENSHOTS_XML}    <screenshot${type}>
      <caption>${caption}</caption>
      <image type=\"source\" width=\"${w}\" height=\"${h}\">${PT_SCREENSHOT_URL}/${name}.png</image>
    </screenshot>
" PARENT_SCOPE)
endfunction()

pt_screenshot(scene 1280x720 "A scene with a problem in it and a row of items under it"
  --scene Level3 --seconds 2)
pt_screenshot(solved 720x1280 "The right pair plays out its story and pays 50 coins"
  --scene Level0 --script ${CMAKE_SOURCE_DIR}/packaging/screenshots/solve-level0.script)
pt_screenshot(menu 720x1280 "The menu: play on where you left off, or choose a level"
  --scene Menu --seconds 2)
add_custom_target(screenshots DEPENDS ${PT_SCREENSHOT_FILES})

configure_file(${CMAKE_SOURCE_DIR}/packaging/pairtales.desktop.in
  ${CMAKE_BINARY_DIR}/packaging/${PT_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/pairtales.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/${PT_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${PT_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${PT_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size ${PT_ICON_SIZES})
  install(FILES ${PT_ICON_DIR}/${size}x${size}/apps/${PT_APP_ID}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/pairtales.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME ${PT_APP_ID}.svg)
