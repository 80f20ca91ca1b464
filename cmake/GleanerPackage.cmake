# The installed package: the exported targets, GleanerConfig.cmake with its
# version file for find_package, and gleaner.pc for pkg-config.
# Included after platform/ and component/ have defined and installed their targets.

if(NOT GLEANER_INSTALL)
  return()
endif()

include(CMakePackageConfigHelpers)

set(GLEANER_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Gleaner")

install(EXPORT GleanerTargets
  NAMESPACE gleaner::
  FILE GleanerTargets.cmake
  DESTINATION "${GLEANER_CMAKE_DIR}"
  COMPONENT gleaner)

configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/GleanerConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/package/GleanerConfig.cmake"
  INSTALL_DESTINATION "${GLEANER_CMAKE_DIR}")
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/package/GleanerConfigVersion.cmake"
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/package/GleanerConfig.cmake"
    "${PROJECT_BINARY_DIR}/package/GleanerConfigVersion.cmake"
  DESTINATION "${GLEANER_CMAKE_DIR}"
  COMPONENT gleaner)

# gleaner.pc names its directories relative to its own place (${pcfiledir}),
# so that the package still works when `cmake --install --prefix` moves it.
function(gleaner_pc_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(GLEANER_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  set(GLEANER_PC_PREFIX "\${pcfiledir}")
  string(REPLACE "/" ";" pc_steps "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  foreach(step IN LISTS pc_steps)
    string(APPEND GLEANER_PC_PREFIX "/..")
  endforeach()
endif()
gleaner_pc_dir(GLEANER_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
gleaner_pc_dir(GLEANER_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/gleaner.pc.in" "${PROJECT_BINARY_DIR}/package/gleaner.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/package/gleaner.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
  COMPONENT gleaner)
