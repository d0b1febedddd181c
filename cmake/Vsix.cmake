# The VS Code extension packaged for one platform, with that platform's programs inside (in bin/:
# korlin-lsp and korsim, or korlin-lsp.exe and korsim.exe for Windows), where the extension finds each when its setting is
# empty (findprogram in extension.js). Its npm packages come by npm ci from package-lock.json.
#
# Run by cpack after the packages of a build tree (CPACK_POST_BUILD_SCRIPTS, set up by
# cmake/Packaging.cmake): the Linux tree makes korlin-VERSION-linux-x64.vsix and the Windows tree
# korlin-VERSION-win32-x64.vsix, each with the programs staged for its own package, beside them in
# the package folder, with a .sha256 file; where it cannot (npm finds no network, say), it warns
# and the other packages stay. Or on its own, as the tests run it, where any failure is an error:
#
#   cmake -DNPM=npm -DSOURCE=SOURCE_DIR -DPROGRAMS=FILE[;FILE...] -DTARGET=linux-x64
#         -DOUT=FILE.vsix -DWORK=DIR -P cmake/Vsix.cmake
if(CPACK_GENERATOR)
  if(NOT CPACK_GENERATOR STREQUAL CPACK_KORLIN_VSIX_AFTER)
    return()  # made once, after the last package of the tree
  endif()
  set(NPM ${CPACK_KORLIN_NPM})
  set(SOURCE ${CPACK_KORLIN_SOURCE})
  set(PROGRAMS ${CPACK_KORLIN_VSIX_PROGRAMS})
  list(TRANSFORM PROGRAMS PREPEND ${CPACK_TEMPORARY_DIRECTORY}/)
  set(TARGET ${CPACK_KORLIN_VSIX_TARGET})
  set(OUT ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${TARGET}.vsix)
  set(WORK ${CPACK_TOPLEVEL_DIRECTORY}/vsix)
endif()
# fail(TEXT): the package cannot be made; after cpack's packages a warning, else an error.
function(fail text)
  if(CPACK_GENERATOR)
    message(WARNING "${text}\nNo ${OUT} made.")
  else()
    message(FATAL_ERROR "${text}")
  endif()
endfunction()
foreach(v NPM SOURCE PROGRAMS TARGET OUT WORK)
  if(NOT ${v})
    message(FATAL_ERROR "Vsix.cmake: ${v} is not set")
  endif()
endforeach()
foreach(p ${PROGRAMS})
  if(NOT EXISTS ${p})
    message(FATAL_ERROR "Vsix.cmake: no program ${p} for the ${TARGET} package")
  endif()
endforeach()

# A copy of the extension's folder, with the licence two folders up as in the source tree (the
# extension's prepublish step takes it from there), the programs in bin/, and nothing that a
# package made here before left behind.
file(REMOVE_RECURSE ${WORK})
set(ext ${WORK}/editors/vscode)
file(COPY ${SOURCE}/editors/vscode/ DESTINATION ${ext}
     PATTERN node_modules EXCLUDE PATTERN bin EXCLUDE PATTERN *.vsix EXCLUDE PATTERN LICENSE EXCLUDE)
file(COPY ${SOURCE}/LICENSE DESTINATION ${WORK})
file(COPY ${PROGRAMS} DESTINATION ${ext}/bin
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# run(WHAT COMMAND...): runs COMMAND in the copy, its output kept in WORK/WHAT.log and shown when
# it fails; ok is false after a failure.
set(ok TRUE)
function(run what)
  if(NOT ok)
    return()
  endif()
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${ext} RESULT_VARIABLE status
                  OUTPUT_FILE ${WORK}/${what}.log ERROR_FILE ${WORK}/${what}.log INPUT_FILE /dev/null)
  if(NOT status EQUAL 0)
    file(READ ${WORK}/${what}.log log)
    fail("${log}\nVsix.cmake: ${what} failed (${status}) for the ${TARGET} package")
    set(ok FALSE PARENT_SCOPE)
  endif()
endfunction()
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
file(REMOVE ${OUT} ${OUT}.sha256)
run(npm-ci ${NPM} ci --no-audit --no-fund --prefer-offline)
run(vsce ${NPM} exec --offline -- vsce package --target ${TARGET} -o ${OUT})
if(NOT ok)
  return()
endif()

if(CPACK_GENERATOR)
  file(SHA256 ${OUT} sum)
  get_filename_component(out_name ${OUT} NAME)
  file(WRITE ${OUT}.sha256 "${sum}  ${out_name}\n")
  message(STATUS "Package: ${OUT} generated.")
endif()
