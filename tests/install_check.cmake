# Installs the build under a scratch DESTDIR, as a packager does, and checks that exactly
# the files a user needs land under the configured prefix, and that the man page names
# where the loader was put. Run by CTest: cmake -DBUILD=<build dir> -DDESTDIR=<scratch>
# -P install_check.cmake. It installs the default component, whose manifest has a name of
# its own, so the install_manifest.txt of a real `make install` is left alone. The build
# passes its PREFIX, BINDIR, DATADIR, MANDIR and TALVEN_DATADIR.
file(REMOVE_RECURSE ${DESTDIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DESTDIR}
                        ${CMAKE_COMMAND} --install ${BUILD} --component Unspecified
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(root ${DESTDIR}${PREFIX})
set(expected
    ${root}/${BINDIR}/talvex
    ${root}/${BINDIR}/talguide
    ${root}/${DATADIR}/talven/TAL.LSP
    ${root}/${DATADIR}/talven/talvex.dat
    ${root}/${DATADIR}/bash-completion/completions/talvex
    ${root}/${MANDIR}/man1/talguide.1
    ${root}/${MANDIR}/man1/talvex.1)
foreach(f ${expected})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(program talvex talguide)
  execute_process(COMMAND test -x ${root}/${BINDIR}/${program} RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "not executable: ${program}")
  endif()
endforeach()

# The manifest names the files as the user will find them, without the DESTDIR.
file(STRINGS ${BUILD}/install_manifest_Unspecified.txt installed)
list(TRANSFORM installed PREPEND ${DESTDIR})
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n${installed}\nexpected:\n${expected}")
endif()
file(GLOB_RECURSE everything LIST_DIRECTORIES false ${DESTDIR}/*)
list(SORT everything)
if(NOT everything STREQUAL expected)
  message(FATAL_ERROR "files outside the manifest under ${DESTDIR}:\n${everything}")
endif()

file(READ ${root}/${MANDIR}/man1/talvex.1 page)
if(NOT page MATCHES "${TALVEN_DATADIR}/TAL\\.LSP")
  message(FATAL_ERROR "talvex.1 does not name the installed TAL.LSP")
endif()
if(page MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "talvex.1 keeps a placeholder: ${CMAKE_MATCH_0}")
endif()
file(REMOVE_RECURSE ${DESTDIR})
