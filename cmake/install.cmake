# Install rules: the program, the kernel as static libraries with their
# headers, the tools (plots, batches of seeds and their summary), the
# examples, the manual, and a CMake package so that an application of one's
# own builds against the installed kernel:
#
#   find_package(vorlo REQUIRED)
#   vorlo_add_application(myapp SOURCES myapp.cpp)
#
# The package's imported targets are written by hand from vorloConfig.cmake.in
# rather than exported, because the build's libraries carry the source folder
# as their include path; the installed ones use <prefix>/include/vorlo.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The program's entry point as a library of its own, so that an application
# needs no main of its own, with the table of app_ functions for the
# applications that have no table of their own (the linker takes that only
# when the application leaves program_application undefined).
add_library(vorlo_main STATIC ${PROJECT_SOURCE_DIR}/kernel/run/main.cpp
  ${PROJECT_SOURCE_DIR}/kernel/app_hooks/app_functions.cpp)
target_include_directories(vorlo_main PRIVATE ${PROJECT_SOURCE_DIR})

set(VORLO_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorlo)
set(VORLO_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/vorlo)

install(TARGETS vorlo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/vorlo-plot ${PROJECT_SOURCE_DIR}/tools/vorlo-batch
  ${PROJECT_SOURCE_DIR}/tools/vorlo-summary DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${VORLO_KERNEL_LIBRARIES} vorlo_main ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Headers keep their place below kernel/, so that the includes read the same
# inside and outside the tree: #include "kernel/services/output.h".
file(GLOB kernel_folders LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/kernel/*")
foreach(folder IN LISTS kernel_folders)
  file(GLOB headers "${folder}/*.h")
  if(headers)
    get_filename_component(folder_name "${folder}" NAME)
    install(FILES ${headers} DESTINATION ${VORLO_HEADER_DIR}/kernel/${folder_name})
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/examples/ant/santafe.params ${PROJECT_SOURCE_DIR}/examples/ant/islands.params
  ${PROJECT_SOURCE_DIR}/examples/ant/koza.params ${PROJECT_SOURCE_DIR}/examples/ant/santafe.trl
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vorlo/examples/ant)
file(GLOB regression_files LIST_DIRECTORIES false "${PROJECT_SOURCE_DIR}/examples/regression/*")
install(FILES ${regression_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/vorlo/examples/regression)
file(GLOB manual_pages LIST_DIRECTORIES false "${PROJECT_SOURCE_DIR}/docs/*.md" "${PROJECT_SOURCE_DIR}/docs/*.png")
# The manual keeps the source tree's layout (README.md beside docs/), so that
# the README's links and pictures work where it is installed.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# What the package config needs to know about the libraries: their short
# names in link order (vorlo_run -> run) and the options the kernel was
# built with that its users must link with too.
set(VORLO_PACKAGE_LIBRARIES "")
foreach(lib IN LISTS VORLO_KERNEL_LIBRARIES)
  string(REGEX REPLACE "^vorlo_" "" short "${lib}")
  list(APPEND VORLO_PACKAGE_LIBRARIES ${short})
endforeach()
set(VORLO_PACKAGE_LINK_OPTIONS "")
if(VORLO_SANITIZE OR VORLO_FUZZ)
  set(VORLO_PACKAGE_LINK_OPTIONS -fsanitize=address,undefined)
endif()
set(VORLO_LIBRARY_PREFIX ${CMAKE_STATIC_LIBRARY_PREFIX})
set(VORLO_LIBRARY_SUFFIX ${CMAKE_STATIC_LIBRARY_SUFFIX})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vorloConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/vorloConfig.cmake
  INSTALL_DESTINATION ${VORLO_PACKAGE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR VORLO_HEADER_DIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/vorloConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/vorloConfig.cmake ${PROJECT_BINARY_DIR}/package/vorloConfigVersion.cmake
  DESTINATION ${VORLO_PACKAGE_DIR})
