# What an installation holds, and the packages that cpack makes of it in this build tree:
#   Linux:   korlin_VERSION_amd64.deb and korlin-VERSION-linux-ARCH.tar.gz, with the programs in
#            bin/, the manual pages in share/man/man1, the README and the licence in
#            share/doc/korlin (the .deb under /usr);
#   Windows: korlin-VERSION-win64.zip, one folder with korlin.exe, dravel.exe, korsim.exe (and
#            korlin-lsp.exe where it is built), the manuals rendered as text (a Windows user has no
#            man), the README and the licence.
if(WIN32)
  find_program(GROFF groff)
  if(NOT GROFF)
    message(STATUS "groff not found (Debian package groff-base): the manuals are not rendered, "
                   "and cpack is not set up in this build tree")
    return()
  endif()
  set(manuals "")
  set(pages korlin dravel korsim)
  if(TARGET korlin-lsp)
    list(APPEND pages korlin-lsp)
  endif()
  foreach(page ${pages})
    set(text ${CMAKE_BINARY_DIR}/${page}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${CMAKE_SOURCE_DIR}/man/${page}.1 -DOUT=${text}
              -P ${CMAKE_SOURCE_DIR}/cmake/RenderManual.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1 ${CMAKE_SOURCE_DIR}/cmake/RenderManual.cmake
      COMMENT "Rendering the manual ${page}.txt"
      VERBATIM)
    list(APPEND manuals ${text})
  endforeach()
  add_custom_target(manuals ALL DEPENDS ${manuals})
  install(FILES ${manuals} DESTINATION .)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME LICENSE.txt)
else()
  install(FILES man/korlin.1 man/dravel.1 man/korsim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(KORLIN_MAINTAINER "the korlin authors" CACHE STRING
    "The .deb's Maintainer field: a name, with the address of whoever makes the release")
set(CPACK_PACKAGE_NAME korlin)
set(CPACK_PACKAGE_VENDOR "the korlin authors")
set(CPACK_PACKAGE_CONTACT "${KORLIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MC6809 cross assembler, S-record to binary converter and simulator")
set(CPACK_PACKAGE_DESCRIPTION [[
korlin is a two-pass cross assembler for the Motorola MC6809: it assembles
one or more source files as one program into an S-record object file (.s19)
and a listing (.lst). dravel turns a file of S1/S2 records into a flat
binary memory image (.bin). korsim runs such programs on a simulated 6809
board (RAM, ROM, a 6850 ACIA and a 6821 PIA), with a trace and a dump.]])
if(TARGET korlin-lsp)
  string(APPEND CPACK_PACKAGE_DESCRIPTION [[

korlin-lsp is the language server: editors show korlin's errors as the
user types, and offer hover, definition, references, rename, symbols and
completion.]])
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends from the shared libraries the programs use
endif()
# After them, the VS Code extension with this platform's server and debug adapter inside
# (cmake/Vsix.cmake), where the server is built and npm is there to fetch the extension's
# packages. Each tree makes the one of its own platform, with the programs it staged for its own
# package: the Linux tree linux-x64, the Windows tree win32-x64.
if(TARGET korlin-lsp)
  find_program(KORLIN_PACKAGE_NPM npm)
  set(vsix_arch "")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(vsix_arch x64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    set(vsix_arch arm64)
  endif()
  if(WIN32)
    set(CPACK_KORLIN_VSIX_TARGET win32-${vsix_arch})
  else()
    set(CPACK_KORLIN_VSIX_TARGET linux-${vsix_arch})
  endif()
  if(NOT KORLIN_PACKAGE_NPM)
    message(STATUS "npm not found (Debian package npm): the package target makes no .vsix")
  elseif(NOT vsix_arch)
    message(STATUS "No VS Code platform for ${CMAKE_SYSTEM_PROCESSOR}: the package target makes no .vsix")
  else()
    set(CPACK_KORLIN_NPM ${KORLIN_PACKAGE_NPM})
    set(CPACK_KORLIN_SOURCE ${CMAKE_SOURCE_DIR})
    # The programs the extension runs, as the package stages them.
    set(CPACK_KORLIN_VSIX_PROGRAMS ${CMAKE_INSTALL_BINDIR}/korlin-lsp${CMAKE_EXECUTABLE_SUFFIX}
        ${CMAKE_INSTALL_BINDIR}/korsim${CMAKE_EXECUTABLE_SUFFIX})
    list(GET CPACK_GENERATOR -1 CPACK_KORLIN_VSIX_AFTER)
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/Vsix.cmake)
  endif()
endif()
include(CPack)
