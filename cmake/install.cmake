# What `cmake --install` puts where (GNUInstallDirs), and the Debian package
# CPack makes of it.
#
# - The programs, under names that cannot collide with other packages'
#   (KIT_PROGRAM_PREFIX, "cgkit-"): cgkit-checker, cgkit-judge, ...
# - The headers under include/checklib/, in the tree's own layout, so that
#   #include "checklib/verdict.h" works as it does in the tree.
# - The static libraries, a CMake package (find_package(checklib CONFIG),
#   then checklib::checklib) and a pkg-config file (checklib.pc).
# - The man pages.
include(CMakePackageConfigHelpers)

set(kit_headers_dir ${CMAKE_INSTALL_INCLUDEDIR}/checklib)
set(kit_libraries parse_integer verdict_format platform pcscreen checklib platform_posix)
foreach(library ${kit_libraries})
  get_target_property(kind ${library} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${library} INTERFACE
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${kit_headers_dir}>)
  else()
    target_include_directories(${library} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${kit_headers_dir}>)
  endif()
endforeach()
# Installed names that say whose they are.
set_target_properties(parse_integer PROPERTIES OUTPUT_NAME checklib_parse_integer)
set_target_properties(verdict_format PROPERTIES OUTPUT_NAME checklib_verdict_format)
set_target_properties(pcscreen PROPERTIES OUTPUT_NAME checklib_pcscreen)
set_target_properties(platform_posix PROPERTIES OUTPUT_NAME checklib_posix EXPORT_NAME posix)
set_target_properties(checklib PROPERTIES EXPORT_NAME core)

# What a setter links: the library and the POSIX platform its programs run on.
add_library(checklib_bundle INTERFACE)
target_link_libraries(checklib_bundle INTERFACE checklib platform_posix)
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
install(FILES pcscreen/cp866.h pcscreen/screen_model.h pcscreen/text_screen.h pcscreen/utf8.h
  DESTINATION ${kit_headers_dir}/pcscreen)

set(kit_programs checker checker-icpc checker-cms testgen judge validate visualise)
foreach(program ${kit_programs})
  install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${CMAKE_INSTALL_BINDIR}
    RENAME ${KIT_PROGRAM_PREFIX}${program})
  install(FILES ${PROJECT_SOURCE_DIR}/man/${KIT_PROGRAM_PREFIX}${program}.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/man/checklib.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cgkit)
set(CPACK_PACKAGE_VENDOR "The coloured-graph judging kit's authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Judging kit of the coloured-graph problem: checkers for native, ICPC and CMS judges, checklib")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The coloured-graph judging kit's authors <kit@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The programs are static; the libraries are archives.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
include(CPack)
