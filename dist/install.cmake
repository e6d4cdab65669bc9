# What installation adds, and the Debian package made from it (cpack -G DEB).
#
# The installed program keeps the learner's files in the user's data folder, not beside itself:
# the marker share/tavelko/installed tells it so (platform/host/program_folder.h), and the
# sample books beside the marker seed that folder on the first start.

set(TAVELKO_APP_ID org.tavelko.Tavelko)
set(TAVELKO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tavelko)

# The icon theme's sizes, drawn from the program's own icon without blur.
add_executable(icon_png dist/icon_png.cpp)
target_compile_options(icon_png PRIVATE ${TAVELKO_WARNINGS})
target_link_libraries(icon_png PRIVATE tavelko_core platform)
# Every size of the theme's usual folders, so the desktop scales none of them.
set(TAVELKO_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(icon_files)
foreach(size ${TAVELKO_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND icon_png ${size} ${png}
    DEPENDS icon_png VERBATIM)
  list(APPEND icon_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${TAVELKO_APP_ID}.png)
endforeach()
add_custom_target(icons ALL DEPENDS ${icon_files})

# The manual page and the changelog compressed as Debian keeps them (gzip -9, no name or time
# inside, so the same sources give the same bytes).
find_program(GZIP gzip REQUIRED)
set(gzipped)
foreach(source dist/tavelko.1 dist/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
    COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${CMAKE_BINARY_DIR}/dist/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND gzipped ${CMAKE_BINARY_DIR}/dist/${name}.gz)
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${gzipped})

install(TARGETS tavelko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped installation (cpack, cmake --install --strip) also drops the sections that only say
# which compiler built it.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavelko\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(FILES dist/${TAVELKO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/${TAVELKO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/dist/tavelko.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB sample_books CONFIGURE_DEPENDS examples/books/*.txt)
install(FILES ${sample_books} DESTINATION ${TAVELKO_DATA_DIR}/books)
install(FILES dist/installed DESTINATION ${TAVELKO_DATA_DIR})
install(FILES README.md dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The picture of tavelko stats's page, where the README and the man page show it.
install(FILES docs/stats-page.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# Why the package's checker may pass over two of its findings (the file says).
install(FILES dist/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME tavelko)

set(CPACK_PACKAGE_NAME tavelko)
set(CPACK_PACKAGE_VENDOR "The Tavelko developers")
set(CPACK_PACKAGE_CONTACT "The Tavelko developers <dev@tavelko.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flash-card drill for memorising words")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tavelko.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package builds what it installs (the program, the icons, the compressed pages), in
# parallel, not every test and benchmark of the build folder one at a time: installing no
# longer builds all, and cpack builds those targets first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
cmake_host_system_information(RESULT TAVELKO_CORES QUERY NUMBER_OF_LOGICAL_CORES)
set(CPACK_INSTALL_COMMANDS "${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target tavelko icons gzipped_docs --parallel ${TAVELKO_CORES}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The text is drawn with a Japanese font found through fontconfig. fontconfig and SDL are
# loaded when they are needed (dlopen), so the package's dependencies from the libraries the
# program links leave them out.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libfontconfig1, fonts-vlgothic | fonts-japanese-gothic")
# The missed words' desktop action says what it did through notify-send; window decorations on a
# Wayland desktop that draws none come from libdecor's plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libnotify-bin, libdecor-0-plugin-1-cairo")
# The synopsis comes from the summary; cpack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tavelko drills the words of word books, one page per word: first the question,
then the answer with its explanation. Each word is marked as known or missed,
and the end of the drill tells how many were missed. The selection and the
place in the drill are kept when it closes, so a drill goes on the next day.

A word book is a plain text file with one word a line, in Shift_JIS or UTF-8;
two sample books come with the program. The interface is Japanese.")
include(CPack)
