# Writes OUTPUT (a header with ZOV_VERSION_TEXT): the project's version,
# followed by the git description when the sources are a git clone of
# their own. The file is rewritten only when the text changes.
set(text "${VERSION}")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT_PROGRAM} -C "${SOURCE_DIR}" describe --tags --always --dirty
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND described)
    set(text "${VERSION} (${described})")
  endif()
endif()
set(content "#define ZOV_VERSION_TEXT \"${text}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
