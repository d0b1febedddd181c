# The VS Code extension packaged for one platform, with that platform's korlin-lsp inside
# (bin/korlin-lsp, or bin/korlin-lsp.exe for Windows), where the extension finds it when the
# setting korlin.server.path is empty. Its npm packages come by npm ci from package-lock.json.
#
# Run by cpack after the packages of a build tree (CPACK_POST_BUILD_SCRIPTS, set up by
# cmake/Packaging.cmake): the Linux tree makes korlin-VERSION-linux-x64.vsix and the Windows tree
# korlin-VERSION-win32-x64.vsix, each with the server staged for its own package, beside them in
# the package folder, with a .sha256 file. Or on its own, as the tests run it:
#
#   cmake -DNPM=npm -DSOURCE=SOURCE_DIR -DSERVER=FILE -DTARGET=linux-x64 -DOUT=FILE.vsix
#         -DWORK=DIR -P cmake/Vsix.cmake
if(CPACK_GENERATOR)
  if(NOT CPACK_GENERATOR STREQUAL CPACK_KORLIN_VSIX_AFTER)
    return()  # made once, after the last package of the tree
  endif()
  set(NPM ${CPACK_KORLIN_NPM})
  set(SOURCE ${CPACK_KORLIN_SOURCE})
  set(SERVER ${CPACK_TEMPORARY_DIRECTORY}/${CPACK_KORLIN_SERVER})
  set(TARGET ${CPACK_KORLIN_VSIX_TARGET})
  set(OUT ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${TARGET}.vsix)
  set(WORK ${CPACK_TOPLEVEL_DIRECTORY}/vsix)
endif()
foreach(v NPM SOURCE SERVER TARGET OUT WORK)
  if(NOT ${v})
    message(FATAL_ERROR "Vsix.cmake: ${v} is not set")
  endif()
endforeach()
if(NOT EXISTS ${SERVER})
  message(FATAL_ERROR "Vsix.cmake: no server ${SERVER} for the ${TARGET} package")
endif()

# A copy of the extension's folder, with the licence two folders up as in the source tree (the
# extension's prepublish step takes it from there), the server in bin/, and nothing that a
# package made here before left behind.
file(REMOVE_RECURSE ${WORK})
set(ext ${WORK}/editors/vscode)
file(COPY ${SOURCE}/editors/vscode/ DESTINATION ${ext}
     PATTERN node_modules EXCLUDE PATTERN bin EXCLUDE PATTERN *.vsix EXCLUDE PATTERN LICENSE EXCLUDE)
file(COPY ${SOURCE}/LICENSE DESTINATION ${WORK})
get_filename_component(server_name ${SERVER} NAME)
file(COPY ${SERVER} DESTINATION ${ext}/bin
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# run(WHAT COMMAND...): runs COMMAND in the copy, its output kept in WORK/WHAT.log and shown when
# it fails.
function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${ext} RESULT_VARIABLE status
                  OUTPUT_FILE ${WORK}/${what}.log ERROR_FILE ${WORK}/${what}.log INPUT_FILE /dev/null)
  if(NOT status EQUAL 0)
    file(READ ${WORK}/${what}.log log)
    message(FATAL_ERROR "${log}\nVsix.cmake: ${what} failed (${status}) for the ${TARGET} package")
  endif()
endfunction()
run(npm-ci ${NPM} ci --no-audit --no-fund)
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
run(vsce ${NPM} exec --offline -- vsce package --target ${TARGET} -o ${OUT})

if(CPACK_GENERATOR)
  file(SHA256 ${OUT} sum)
  get_filename_component(out_name ${OUT} NAME)
  file(WRITE ${OUT}.sha256 "${sum}  ${out_name}\n")
  message(STATUS "Package: ${OUT} generated.")
endif()
