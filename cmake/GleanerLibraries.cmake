# How the two libraries are built as shared objects and whether they are installed.
# Included before platform/ and component/, which call the functions below.

include(GNUInstallDirs)
include(CheckLinkerFlag)

# On when Gleaner is the top-level project; a parent that adds it with
# add_subdirectory usually links it statically and installs nothing of it.
option(GLEANER_INSTALL "Generate the install rules and the CMake/pkg-config package" ${GLEANER_TOP_LEVEL})

set(GLEANER_SYMBOL_MAP "${CMAKE_CURRENT_LIST_DIR}/gleaner.map")
check_linker_flag(CXX "LINKER:--version-script=${GLEANER_SYMBOL_MAP}" GLEANER_HAS_VERSION_SCRIPT)

# Gives `target` the project's version and, when it is built shared, exports the
# symbols of namespace gleaner only (the map keeps the rest local), so the
# libraries do not re-export the standard library's template instances.
function(gleaner_library_properties target)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "SHARED_LIBRARY")
    return()
  endif()
  if(WIN32)
    set_target_properties(${target} PROPERTIES WINDOWS_EXPORT_ALL_SYMBOLS ON)
  elseif(GLEANER_HAS_VERSION_SCRIPT)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${GLEANER_SYMBOL_MAP}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${GLEANER_SYMBOL_MAP}")
  endif()
  # libgleaner finds libgleaner_platform beside itself once installed.
  if(APPLE)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "@loader_path")
  elseif(UNIX)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endfunction()

# Installs `target` into the export set GleanerTargets, as gleaner::<export_name>.
function(gleaner_install_library target export_name)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name})
  if(NOT GLEANER_INSTALL)
    return()
  endif()
  install(TARGETS ${target} EXPORT GleanerTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT gleaner
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT gleaner
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gleaner
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()

# Installs every header under `dir` (the directory that holds gleaner/).
function(gleaner_install_headers dir)
  if(GLEANER_INSTALL)
    install(DIRECTORY "${dir}/" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT gleaner
      FILES_MATCHING PATTERN "*.h")
  endif()
endfunction()
