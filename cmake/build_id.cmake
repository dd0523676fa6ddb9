# Writes the header that names the build the program was made from, so that its log says which
# one runs on a console: the version, and the commit with its date (with "+" when the sources
# differ from it), or the day of the build where the sources are not a git checkout. Run at every
# build; the header is rewritten only when its text changes, so nothing else is rebuilt for it.
# In: SOURCE_DIR, OUTPUT, VERSION.
find_package(Git QUIET)
set(build "")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} log -1 --format=%h\ %cd --abbrev=10 --date=format:%Y-%m-%d
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND commit)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(build "commit ${commit}")
    if(changes)
      set(build "${build} +")
    endif()
  endif()
endif()
if(NOT build)
  string(TIMESTAMP day "%Y-%m-%d")
  set(build "built ${day}")
endif()
set(text "// Made by cmake/build_id.cmake at each build.\n#pragma once\n#define KORVA_VERSION \"${VERSION}\"\n#define KORVA_BUILD \"${build}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
