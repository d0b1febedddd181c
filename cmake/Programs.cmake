# korlin_program(NAME CORE PREFIX): the program NAME, built from the main.cpp beside the calling
# CMakeLists.txt and linked with its library CORE, and installed with the programs. CORE is
# compiled with PREFIX_VERSION, the project's version, and PREFIX_MANUAL, where NAME --help says
# the manual is: the cache entry PREFIX_MANUAL, "man NAME" unless it was set before (the Windows
# build sets it at the top).
function(korlin_program name core prefix)
  set(${prefix}_MANUAL "man ${name}" CACHE STRING "Where ${name} --help says the manual is")
  target_compile_definitions(${core} PRIVATE ${prefix}_VERSION="${PROJECT_VERSION}"
    ${prefix}_MANUAL="${${prefix}_MANUAL}")
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${core})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
