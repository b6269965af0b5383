# The Windows cross-build: GoogleTest from Debian's source package, built with the
# cross compiler and linked statically (there is no mingw build of it to find).
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Test sources that stay out of the Windows build, and test cases that stay out of
# its run, each with its reason.
function(windows_exclude source reason)
  set_property(GLOBAL APPEND PROPERTY INVENTORY_WINDOWS_EXCLUDED "${source}")
endfunction()
function(windows_skip executable cases reason)
  set_property(GLOBAL APPEND PROPERTY INVENTORY_WINDOWS_SKIPPED_${executable} ${cases})
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/windows_exclusions.cmake)

function(windows_test_sources name sources_var)
  get_property(excluded GLOBAL PROPERTY INVENTORY_WINDOWS_EXCLUDED)
  set(kept "")
  foreach(source IN LISTS ${sources_var})
    if(NOT source IN_LIST excluded)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${sources_var} ${kept} PARENT_SCOPE)
endfunction()

# A whole test executable is one test under Wine: starting Wine for each test case
# would cost more than the tests.
function(windows_add_test name)
  # Ahead of the tree's own headers: the POSIX test helpers that have a Windows stand-in.
  target_include_directories(${name} BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/tests/windows/posix_stand_ins)
  get_property(skipped GLOBAL PROPERTY INVENTORY_WINDOWS_SKIPPED_${name})
  set(filter "")
  if(skipped)
    list(JOIN skipped ":" filter)
    set(filter "--gtest_filter=-${filter}")
  endif()
  add_test(NAME ${name} COMMAND ${name} ${filter})
endfunction()
