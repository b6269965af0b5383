# Compiler rules shared by every target of the project, in one interface target.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE -Wall -Wextra -Werror)
# GCC 12 warns wrongly about std::string concatenation at -O3 (its bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(project_options INTERFACE -Wno-restrict)
endif()
target_include_directories(project_options INTERFACE ${PROJECT_SOURCE_DIR})

if(INVENTORY_CRASH_POINTS)
  target_compile_definitions(project_options INTERFACE INVENTORY_CRASH_POINTS)
endif()

if(INVENTORY_SANITIZE)
  target_compile_options(project_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz build instruments the libraries for coverage, but not the harnesses (their
# targets set INVENTORY_FUZZ_HARNESS): the fuzzer is steered by the branches of the
# parsers, not by those of the code that drives them. UBSan must stop the run, or a
# finding scrolls by as a mere message.
if(INVENTORY_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "INVENTORY_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(project_options INTERFACE
    $<IF:$<BOOL:$<TARGET_PROPERTY:INVENTORY_FUZZ_HARNESS>>,-fsanitize=address$<COMMA>undefined,-fsanitize=fuzzer-no-link$<COMMA>address$<COMMA>undefined>
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# The cores hold the rules of the system and must build without Qt. The check runs
# when the whole tree is configured, so a Qt library linked later in another file is
# caught as well.
set_property(GLOBAL PROPERTY INVENTORY_CORE_LIBRARIES "")

function(add_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC project_options)
  set_property(GLOBAL APPEND PROPERTY INVENTORY_CORE_LIBRARIES ${name})
endfunction()

# A library of windows: moc and rcc run on its sources, and Qt's string-safety rules
# hold (no silent conversion between QString and char*, no narrowing in connect).
function(add_qt_library name)
  add_library(${name} STATIC ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_compile_definitions(${name} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
  target_link_libraries(${name} PUBLIC project_options)
endfunction()

# Each core's links are followed through the project's own libraries, so a core that
# reaches Qt through another library is caught as well.
function(inventory_check_cores)
  get_property(cores GLOBAL PROPERTY INVENTORY_CORE_LIBRARIES)
  foreach(core IN LISTS cores)
    set(queue ${core})
    set(seen "")
    while(queue)
      list(POP_FRONT queue target)
      if(target IN_LIST seen OR NOT TARGET ${target})
        continue()
      endif()
      list(APPEND seen ${target})
      get_target_property(type ${target} TYPE)
      set(deps "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(deps ${target} LINK_LIBRARIES)
      endif()
      get_target_property(ideps ${target} INTERFACE_LINK_LIBRARIES)
      foreach(dep IN LISTS deps ideps)
        if(dep MATCHES "Qt[0-9]*::|^Qt[0-9]")
          message(FATAL_ERROR "Core library ${core} reaches ${dep} through ${target}: cores must not depend on Qt")
        endif()
        if(dep AND NOT dep MATCHES "^\\$<")
          list(APPEND queue ${dep})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL inventory_check_cores)
