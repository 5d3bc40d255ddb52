# Installation (`cmake --install build --prefix PREFIX`) and the Debian
# package (`cpack -G DEB` in the build folder). The layout:
#   bin/zov                                   the program
#   lib/zov/libzov_window.so                  the window module (found as ../lib/zov from bin/)
#   share/man/man1/zov.1.gz                   the manual page
#   share/applications/zov.desktop            the menu entry (the window version)
#   share/icons/hicolor/48x48/apps/zov.png    its icon
#   share/bash-completion/completions/zov     completion of commands, options and title names
#   share/doc/zov/                            README, changelog, copyright and the fonts' licences

# Files for the package that are compressed as Debian wants them (gzip -n:
# the same bytes on every build).
set(zov_gz_dir ${CMAKE_BINARY_DIR}/install-files)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(zov_gz_files)
foreach(pair "docs/zov.1|zov.1.gz" "docs/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${zov_gz_dir}/${to}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zov_gz_dir}
    COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/${from} > ${zov_gz_dir}/${to}
    DEPENDS ${CMAKE_SOURCE_DIR}/${from} VERBATIM)
  list(APPEND zov_gz_files ${zov_gz_dir}/${to})
endforeach()
add_custom_target(zov_install_files ALL DEPENDS ${zov_gz_files})

install(TARGETS zov RUNTIME DESTINATION bin)
if(TARGET zov_window)
  # Not the multiarch library folder: the program finds its module at a
  # fixed place beside its own bin/.
  install(TARGETS zov_window LIBRARY DESTINATION lib/zov)
endif()
install(FILES ${zov_gz_dir}/zov.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/docs/zov.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/docs/zov.png DESTINATION share/icons/hicolor/48x48/apps)
install(FILES ${CMAKE_SOURCE_DIR}/scripts/zov-completion.bash DESTINATION share/bash-completion/completions
        RENAME zov)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${zov_gz_dir}/changelog.gz ${CMAKE_SOURCE_DIR}/docs/copyright
        DESTINATION share/doc/zov)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/LICENSES/ DESTINATION share/doc/zov/licenses)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zov)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZOV developers <zov@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "technical chart analysis for share prices")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ZOV keeps a file of share titles and their prices, imports prices from
text listings, draws line and Point & Figure charts, writes a technical
analysis report and prints. The program is German and works on an 80 x 25
text screen in a window (SDL2) or in a terminal; its commands (import,
export, titles, report, chart, pnf, demo) serve scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The runtime libraries of the program itself; SDL2 only for the window
# module, so the terminal version and the commands run without it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libncursesw6 (>= 6), libtinfo6 (>= 6), libpng16-16 (>= 1.6), libcairo2 (>= 1.16), libfreetype6 (>= 2.10), libchafa0 (>= 1.12), libglib2.0-0 (>= 2.74), fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0 (>= 2.0.18)")
include(CPack)
