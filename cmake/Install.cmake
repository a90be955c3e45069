# Installing and packaging: what `cmake --install` puts where (GNUInstallDirs), and the Debian
# package that `scripts/package` makes from the same rules with CPack.
include(GNUInstallDirs)

# One version for everything: the project's, shown by both --version outputs and written into
# the package and its changelog. It is set on the launcher's sources rather than on a target,
# so that it holds in whichever target (the program or a library of the launcher) they build.
file(GLOB_RECURSE launcher_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/launcher/*.cpp)
set_property(SOURCE ${launcher_sources} APPEND
             PROPERTY COMPILE_DEFINITIONS QUORVANE_VERSION="${PROJECT_VERSION}")

set(QUORVANE_MAINTAINER "Quorvane developers <maintainers@quorvane.invalid>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")
option(QUORVANE_REQUIRE_MAN "Fail when scdoc is missing instead of leaving out the man pages" OFF)

# The graphical display, when the build has it. As a module loaded at run time it goes into the
# program's private folder lib/quorvane, where the launcher looks for it (../lib/quorvane from
# its own folder); built into the launcher, it needs nothing here but its font.
set(QUORVANE_HAS_GUI OFF)
set(QUORVANE_GUI_MODULE OFF)
foreach(gui_target quorvane-gui quorvane_gui)
  if(TARGET ${gui_target})
    set(QUORVANE_HAS_GUI ON)
    get_target_property(gui_type ${gui_target} TYPE)
    if(gui_type STREQUAL "MODULE_LIBRARY" OR gui_type STREQUAL "SHARED_LIBRARY")
      set(QUORVANE_GUI_MODULE ON)
      install(TARGETS ${gui_target} LIBRARY DESTINATION lib/quorvane)
    endif()
  endif()
endforeach()

install(TARGETS quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quorvane-build)
  install(TARGETS quorvane-build RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Manual pages, written in scdoc under docs/man and installed gzipped.
find_program(SCDOC scdoc)
set(man_sources ${CMAKE_SOURCE_DIR}/docs/man/quorvane.1.scd)
if(TARGET quorvane-build)
  list(APPEND man_sources ${CMAKE_SOURCE_DIR}/docs/man/quorvane-build.1.scd)
endif()
if(SCDOC)
  set(man_pages)
  foreach(source ${man_sources})
    get_filename_component(page ${source} NAME_WE) # quorvane.1.scd -> quorvane
    set(page ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "\"$0\" < \"$1\" | gzip -9n > \"$2\"" ${SCDOC} ${source} ${page}
      DEPENDS ${source}
      COMMENT "Writing the manual page ${page}"
      VERBATIM)
    list(APPEND man_pages ${page})
  endforeach()
  add_custom_target(quorvane-man ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(QUORVANE_REQUIRE_MAN)
  message(FATAL_ERROR "scdoc is needed for the manual pages (Debian package scdoc)")
else()
  message(WARNING "scdoc not found: the manual pages are not built or installed")
endif()

# Shell completions. bash loads a completion by the command's name, so both names get the file.
set(bash_completion ${CMAKE_SOURCE_DIR}/packaging/completions/quorvane.bash)
install(FILES ${bash_completion} RENAME quorvane
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(TARGET quorvane-build)
  install(FILES ${bash_completion} RENAME quorvane-build
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()
# Debian's zsh reads vendor completions from /usr/share; other prefixes use zsh's site folder.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(zsh_completions ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
else()
  set(zsh_completions ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/completions/_quorvane DESTINATION ${zsh_completions})

# The desktop entry opens images from a file manager: in a window of its own with the graphical
# display, else in a terminal.
if(QUORVANE_HAS_GUI)
  set(QUORVANE_DESKTOP_TERMINAL false)
else()
  set(QUORVANE_DESKTOP_TERMINAL true)
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/quorvane.desktop.in
               ${CMAKE_BINARY_DIR}/packaging/quorvane.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/quorvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvane-mime.xml RENAME quorvane.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# The program's icon 101, exported from its resources at build time.
add_subdirectory(${CMAKE_SOURCE_DIR}/tools/iconexport ${CMAKE_BINARY_DIR}/tools/iconexport)
install(DIRECTORY ${QUORVANE_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Documentation, with the copyright notice and a Debian changelog made from CHANGELOG.md.
set(debian_changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_command(OUTPUT ${debian_changelog}.gz
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${CMAKE_SOURCE_DIR}/CHANGELOG.md
          -DVERSION=${PROJECT_VERSION} -DPACKAGE=${PROJECT_NAME}
          "-DMAINTAINER=${QUORVANE_MAINTAINER}" -DOUTPUT=${debian_changelog}
          -P ${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMAND gzip -9nf ${debian_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMENT "Writing the package's changelog"
  VERBATIM)
add_custom_target(quorvane-changelog ALL DEPENDS ${debian_changelog}.gz)
file(GLOB user_docs ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
              ${CMAKE_SOURCE_DIR}/packaging/copyright ${debian_changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The documents and pictures keep their place beside README.md, so that its links resolve.
install(FILES ${user_docs} ${CMAKE_SOURCE_DIR}/docs/gui.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# What lintian is told to accept, with the reasons; the module's lines only when there is one.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/packaging/lintian/quorvane
               ${CMAKE_SOURCE_DIR}/packaging/lintian/quorvane-gui)
  file(READ ${CMAKE_SOURCE_DIR}/packaging/lintian/quorvane overrides)
  if(QUORVANE_GUI_MODULE)
    file(READ ${CMAKE_SOURCE_DIR}/packaging/lintian/quorvane-gui gui_overrides)
    string(APPEND overrides "${gui_overrides}")
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/lintian/quorvane "${overrides}")
  install(FILES ${CMAKE_BINARY_DIR}/packaging/lintian/quorvane
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
endif()

# The Debian package. Its runtime dependencies come from the libraries the installed programs
# link (dpkg-shlibdeps): ncursesw, and SDL2, FreeType and fontconfig with the graphical display.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUORVANE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "runs self-extracting LZH archives made for Windows 3.1")
# The package's long description; CPack puts the summary above it and indents it.
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane is the Windows program inside such an archive, written anew,\n"
    "running on a small machine of its own that stands in for Windows 3.1 and\n"
    "DOS. It shows the archive's own dialogs on the desktop, in a terminal or\n"
    "driven by a script, and lists, tests and extracts images unattended.\n"
    "\n"
    "quorvane-build writes such images and plain LZH archives.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QUORVANE_HAS_GUI)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils")
set(CPACK_STRIP_FILES ON)
# Directories the package owns are made 0755 whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
