# What `cmake --install` puts where (GNUInstallDirs), and the Debian package
# CPack makes of it.
#
# - The programs, under names that cannot collide with other packages'
#   (KIT_PROGRAM_PREFIX, "cgkit-"): cgkit-checker, cgkit-judge, ...
# - The headers under include/checklib/, in the tree's own layout, so that
#   #include "checklib/verdict.h" works as it does in the tree.
# - The static libraries, a CMake package (find_package(checklib CONFIG),
#   then checklib::checklib) and a pkg-config file (checklib.pc).
# - The man pages, gzipped as Debian's policy wants them (man reads them so
#   anywhere), and the copyright and changelog under share/doc/cgkit.
include(CMakePackageConfigHelpers)

set(kit_headers_dir ${CMAKE_INSTALL_INCLUDEDIR}/checklib)
set(kit_libraries parse_integer verdict_format platform pcscreen utf8 checklib platform_posix)
# kit_library gave each its folder in the tree; installed, its headers are
# under include/checklib/ instead.
foreach(library ${kit_libraries})
  target_include_directories(${library} INTERFACE $<INSTALL_INTERFACE:${kit_headers_dir}>)
endforeach()
# Installed names that say whose they are.
set_target_properties(parse_integer PROPERTIES OUTPUT_NAME checklib_parse_integer)
set_target_properties(verdict_format PROPERTIES OUTPUT_NAME checklib_verdict_format)
set_target_properties(pcscreen PROPERTIES OUTPUT_NAME checklib_pcscreen)
set_target_properties(utf8 PROPERTIES OUTPUT_NAME checklib_utf8)
set_target_properties(platform_posix PROPERTIES OUTPUT_NAME checklib_posix EXPORT_NAME posix)
set_target_properties(checklib PROPERTIES EXPORT_NAME core)

# What a setter links: the library and the POSIX platform its programs run on.
# Its headers are C++20, so a setter's target is compiled as such.
add_library(checklib_bundle INTERFACE)
target_link_libraries(checklib_bundle INTERFACE checklib platform_posix)
target_compile_features(checklib_bundle INTERFACE cxx_std_20)
set_target_properties(checklib_bundle PROPERTIES EXPORT_NAME checklib)
add_library(checklib::checklib ALIAS checklib_bundle)

install(TARGETS ${kit_libraries} checklib_bundle EXPORT checklibTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT checklibTargets NAMESPACE checklib::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/checklib)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/checklibConfig.cmake.in
  ${PROJECT_BINARY_DIR}/checklibConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/checklib)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/checklibConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/checklibConfig.cmake ${PROJECT_BINARY_DIR}/checklibConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/checklib)
# The prefix from where the .pc file lies, so that an install moved elsewhere
# (a package, a --prefix) still finds its files.
file(RELATIVE_PATH KIT_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" KIT_PC_TO_PREFIX "${KIT_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/checklib.pc.in ${PROJECT_BINARY_DIR}/checklib.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/checklib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The headers a checker includes, and what they include. The scanner's bulk
# scan (char_scan.h) is the library's own business.
file(GLOB kit_checklib_headers ${PROJECT_SOURCE_DIR}/checklib/*.h)
list(REMOVE_ITEM kit_checklib_headers ${PROJECT_SOURCE_DIR}/checklib/char_scan.h)
install(FILES ${kit_checklib_headers} DESTINATION ${kit_headers_dir}/checklib)
install(FILES platform/environment.h platform/error_stream.h platform/file_system.h
  platform/process_exit.h platform/speaker.h platform/standard_streams.h platform/system.h
  DESTINATION ${kit_headers_dir}/platform)
install(FILES platform/posix/posix_system.h platform/posix/posix_process_start.h
  DESTINATION ${kit_headers_dir}/platform/posix)
install(FILES pcscreen/cp866.h pcscreen/screen_model.h pcscreen/text_screen.h
  DESTINATION ${kit_headers_dir}/pcscreen)
install(FILES text/utf8.h DESTINATION ${kit_headers_dir}/text)

# Whoever distributes the package: Debian's tools take it from DEBFULLNAME and
# DEBEMAIL, so a configure picks those up; otherwise a name that says whose
# package it is. The changelog's trailer and the copyright's contact say it too.
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(kit_maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(kit_maintainer_default "Coloured-graph kit maintainers <maintainers@cgkit.example>")
endif()
set(KIT_DEB_MAINTAINER "${kit_maintainer_default}" CACHE STRING
  "The Debian package's maintainer, as \"Name <address>\"")

# Man pages and the changelog are installed gzipped without a name or a time
# stamp in the header (gzip -9n), so that the same sources give the same bytes.
find_program(KIT_GZIP gzip)
if(NOT KIT_GZIP)
  message(STATUS "gzip not found: the man pages are installed uncompressed")
endif()
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/gzipped)
function(kit_gzipped source output_variable)
  get_filename_component(name ${source} NAME)
  if(KIT_GZIP)
    set(output ${PROJECT_BINARY_DIR}/gzipped/${name}.gz)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${KIT_GZIP} -DINPUT=${source} -DOUTPUT=${output}
              -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake VERBATIM)
    set(${output_variable} ${output} PARENT_SCOPE)
  else()
    set(${output_variable} ${source} PARENT_SCOPE)
  endif()
endfunction()

set(kit_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/cgkit)
configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
kit_gzipped(${PROJECT_BINARY_DIR}/changelog kit_changelog)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${kit_changelog} DESTINATION ${kit_doc_dir})

set(kit_programs checker checker-icpc checker-cms testgen judge validate visualise)
# llvm-strip (14) refuses a static glibc program ("Link field value ... in
# section .rela.plt is not a symbol table"), which is what a clang build
# makes; binutils' strip, which clang's links come from anyway, takes it.
set(kit_strip "${CMAKE_STRIP}")
if(kit_strip MATCHES "llvm-strip[^/]*$")
  find_program(KIT_GNU_STRIP NAMES strip)
  if(KIT_GNU_STRIP)
    set(kit_strip "${KIT_GNU_STRIP}")
  endif()
endif()
set(kit_gzipped_files ${kit_changelog})
foreach(program ${kit_programs})
  set(installed ${KIT_PROGRAM_PREFIX}${program})
  install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${CMAKE_INSTALL_BINDIR}
    RENAME ${installed})
  # install(PROGRAMS) knows no --strip; a package (CPACK_STRIP_FILES) and
  # `cmake --install --strip` strip the renamed program here.
  if(kit_strip)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        set(path \"${CMAKE_INSTALL_BINDIR}/${installed}\")
        if(NOT IS_ABSOLUTE \"\${path}\")
          set(path \"\${CMAKE_INSTALL_PREFIX}/\${path}\")
        endif()
        execute_process(COMMAND \"${kit_strip}\" \"\$ENV{DESTDIR}\${path}\" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR \"could not strip \$ENV{DESTDIR}\${path}\")
        endif()
      endif()")
  endif()
  kit_gzipped(${PROJECT_SOURCE_DIR}/man/${installed}.1 page)
  list(APPEND kit_gzipped_files ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
kit_gzipped(${PROJECT_SOURCE_DIR}/man/checklib.3 page)
list(APPEND kit_gzipped_files ${page})
install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
add_custom_target(gzipped_docs ALL DEPENDS ${kit_gzipped_files})

# Only the package says to lintian that the programs are static on purpose (a
# checker starts once per test, and a judge host's box has no libraries), so
# that override is a component of its own, left out of a plain install.
if(KIT_STATIC)
  set(kit_lintian_overrides ${PROJECT_BINARY_DIR}/lintian-overrides)
  file(WRITE ${kit_lintian_overrides}
    "# Static on purpose: a checker starts once per test without the dynamic\n"
    "# loader's work, and runs where a judge host offers no libraries.\n"
    "cgkit: statically-linked-binary [usr/bin/${KIT_PROGRAM_PREFIX}*]\n")
  install(FILES ${kit_lintian_overrides} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME cgkit COMPONENT debian EXCLUDE_FROM_ALL)
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${CMAKE_PROJECT_NAME};ALL;/"
    "${CMAKE_BINARY_DIR};${CMAKE_PROJECT_NAME};debian;/")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cgkit)
set(CPACK_PACKAGE_VENDOR "The coloured-graph judging kit's authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "judging kit of the coloured-graph problem, and its checklib")
# CONCAT, not a list: a list would take the description's semicolon for
# a separator and drop it.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "The checker of the coloured-graph problem under the protocols of the kit's own\n"
  "contest system, of DOMjudge and Kattis, and of CMS; its test generator,\n"
  "input validator, test visualiser and a local judge. checklib, the library\n"
  "the checkers are built on, with its headers, a CMake package and a\n"
  "pkg-config file, builds checkers of other problems.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KIT_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_STRIP_FILES ON)
# The programs are static; the libraries are archives.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
include(CPack)
