# Install rules: `cmake --install build --prefix PREFIX` lays the game out as
#   PREFIX/bin/pairtales
#   PREFIX/share/pairtales/{scenes,templates,clips,strings,sprites,sounds,fonts,icons}/
#   PREFIX/share/applications/net.pairtales.PairTales.desktop
#   PREFIX/share/icons/hicolor/SIZExSIZE/apps/net.pairtales.PairTales.png (and scalable/ SVG)
#   PREFIX/share/metainfo/net.pairtales.PairTales.metainfo.xml
# The game looks for its data at ../share/pairtales from its own folder, so bin/ and share/ are
# fixed here rather than taken from GNUInstallDirs.

install(TARGETS pairtales RUNTIME DESTINATION bin)

# The date of the release that project() names, for the metainfo.
set(PT_RELEASE_DATE 2026-12-24)

set(pt_share share/pairtales)
foreach(dir scenes templates clips strings)
  # From the source tree: the build tree only holds links to these.
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/${dir} DESTINATION ${pt_share})
endforeach()
foreach(dir sprites sounds fonts icons)
  install(DIRECTORY ${PT_DATA_DIR}/${dir} DESTINATION ${pt_share})
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/packaging/pairtales.desktop.in
  ${CMAKE_BINARY_DIR}/packaging/${PT_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/pairtales.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/${PT_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${PT_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${PT_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${PT_ICON_DIR} DESTINATION share/icons)
install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/pairtales.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME ${PT_APP_ID}.svg)
