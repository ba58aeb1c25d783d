# Build settings shared by every target of the project.
#
# No -march=native, -ffast-math or FMA contraction anywhere: several results
# are fixed to the last bit.

function(talvorzmt_apply_build_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference
    -ffp-contract=off)
  if(TALVORZMT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Sanitizers apply to everything built here, tests included.
if(TALVORZMT_SANITIZE AND TALVORZMT_TSAN)
  message(FATAL_ERROR "TALVORZMT_SANITIZE and TALVORZMT_TSAN are exclusive")
endif()
if(TALVORZMT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TALVORZMT_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# talvorzmt_add_component(<name> SOURCES ... [LINK ...])
# One source folder: an object library whose objects go into the shared
# library `talvorzmt`.
function(talvorzmt_add_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  talvorzmt_apply_build_options(${name})
  set_property(GLOBAL APPEND PROPERTY TALVORZMT_COMPONENTS ${name})
endfunction()
