# The shipped example programs, from examples/korlin.programs: each entry is one program, its files
# (examples/NAME.asm) in the order korlin takes them. The tests run each through both programs; the
# page offers each in its examples menu, the first one being the page's starting work.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../examples/korlin.programs korlin_program_lines)
set(KORLIN_EXAMPLE_SETS "")
foreach(line IN LISTS korlin_program_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(REGEX REPLACE "[ \t]+" " " line "${line}")
  string(STRIP "${line}" line)
  if(line)
    list(APPEND KORLIN_EXAMPLE_SETS "${line}")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../examples/korlin.programs)

# korlin_example_files(SET NAME_VAR FILES_VAR): for one entry of KORLIN_EXAMPLE_SETS, the program's
# name (that of its first file) into NAME_VAR and the full paths of its files, in korlin's order,
# into FILES_VAR.
function(korlin_example_files set name_var files_var)
  separate_arguments(names UNIX_COMMAND "${set}")
  list(GET names 0 first)
  list(TRANSFORM names PREPEND ${CMAKE_SOURCE_DIR}/examples/)
  list(TRANSFORM names APPEND .asm)
  set(${name_var} ${first} PARENT_SCOPE)
  set(${files_var} ${names} PARENT_SCOPE)
endfunction()
