# The version of the tree, written once in VERSION, and the commit it is
# built from; the Windows executables carry both in their version resource.
file(STRINGS ${PROJECT_SOURCE_DIR}/VERSION QUILLMARK_VERSION LIMIT_COUNT 1)
if(NOT QUILLMARK_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION holds \"${QUILLMARK_VERSION}\", not MAJOR.MINOR.PATCH")
endif()
set(QUILLMARK_VERSION_MAJOR ${CMAKE_MATCH_1})
set(QUILLMARK_VERSION_MINOR ${CMAKE_MATCH_2})
set(QUILLMARK_VERSION_PATCH ${CMAKE_MATCH_3})

# Read at each configure (every make runs it), so a new commit reaches the
# resource; a tree with changes not committed says so.
set(QUILLMARK_COMMIT unknown)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --short=12 HEAD
    OUTPUT_VARIABLE QUILLMARK_GIT_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE QUILLMARK_GIT_RESULT ERROR_QUIET)
  if(QUILLMARK_GIT_RESULT EQUAL 0)
    set(QUILLMARK_COMMIT ${QUILLMARK_GIT_COMMIT})
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} status --porcelain
        --untracked-files=no
      OUTPUT_VARIABLE QUILLMARK_GIT_CHANGES OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(QUILLMARK_GIT_CHANGES)
      string(APPEND QUILLMARK_COMMIT "-modified")
    endif()
  endif()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QUILLMARK_PLATFORM "64-bit Windows")
else()
  set(QUILLMARK_PLATFORM "32-bit Windows")
endif()

# Gives a Windows executable its version resource.
function(quillmark_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(QUILLMARK_RESOURCE_NAME ${target})
  set(QUILLMARK_RESOURCE_DESCRIPTION ${description})
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
