# How the kit's own targets are made. The include folder, the warnings and
# the sanitizers go on each target of the tree, privately: a project that
# adds the kit as a subfolder, or links its installed libraries, compiles
# its own code with its own flags.

# The warnings the kit's code is kept free of: errors in the project's own
# test builds (KIT_WERROR), not in a user's, whose newer compiler may find
# new ones.
add_library(kit_warnings INTERFACE)
target_compile_options(kit_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
  $<$<BOOL:${KIT_WERROR}>:-Werror>)
# g++ 12 warns of an overlapping memcpy inside its own std::string when an
# optimised build inlines "literal" + std::string, a known false alarm of
# that release in its library's header (char_traits.h), not in the kit's
# code.
target_compile_options(kit_warnings INTERFACE
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

# AddressSanitizer and UndefinedBehaviorSanitizer on every target alike: a
# library built without them under a program built with them would hide
# the library's faults.
add_library(kit_sanitizers INTERFACE)
if(KIT_SANITIZE)
  target_compile_options(kit_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(kit_sanitizers INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(kit_sanitizers INTERFACE KIT_SANITIZED)
endif()

# kit/version.h, the project's version, which the programs' --version prints.
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
  ${PROJECT_BINARY_DIR}/generated/kit/version.h @ONLY)
add_library(kit_version INTERFACE)
target_include_directories(kit_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# kit_library(NAME STATIC|INTERFACE SOURCE...): a library of the kit. Its
# headers are named from the tree's top ("checklib/verdict.h"), by it and by
# whatever links it; the flags stay its own.
function(kit_library name kind)
  add_library(${name} ${kind} ${ARGN})
  if(kind STREQUAL "INTERFACE")
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  else()
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    # Not in the installed package: a setter's checker takes none of them.
    target_link_libraries(${name} PRIVATE
      $<BUILD_INTERFACE:kit_warnings> $<BUILD_INTERFACE:kit_sanitizers>)
  endif()
  set_property(TARGET ${name} PROPERTY KIT_TARGET ON)
endfunction()

# kit_executable(NAME [UNSANITIZED] SOURCE...): a program of the kit, a test
# or a tool. UNSANITIZED is for the test fixtures that misbehave on purpose
# and must run on their own memory.
function(kit_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "UNSANITIZED" "" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE kit_warnings)
  if(NOT arg_UNSANITIZED)
    target_link_libraries(${name} PRIVATE kit_sanitizers)
  endif()
  set_property(TARGET ${name} PROPERTY KIT_TARGET ON)
endfunction()

# kit_programs: every program a user of the kit runs, built by
# scripts/demo.sh: each kit_program, and the example solutions.
add_custom_target(kit_programs)

# kit_program(TARGET): a program the kit installs. It answers --version, and
# is linked statically unless a sanitizer needs the dynamic runtime: a
# checker runs once per test, and a static binary starts without the dynamic
# loader's work.
function(kit_program target)
  add_dependencies(kit_programs ${target})
  target_link_libraries(${target} PRIVATE kit_version)
  if(KIT_STATIC)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# kit_check_targets(DIR): every library and program under DIR was made by
# the functions above; one made by a bare add_library or add_executable
# would build without the kit's warnings and sanitizers, unnoticed.
function(kit_check_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(made ${target} KIT_TARGET)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$|^EXECUTABLE$" AND NOT made)
      file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${where}: make ${target} with kit_library or kit_executable "
        "(cmake/kit_targets.cmake), which give it the kit's include folder, warnings and "
        "sanitizers")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    kit_check_targets(${subdirectory})
  endforeach()
endfunction()
