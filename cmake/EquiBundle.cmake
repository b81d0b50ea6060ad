# equi_add_bundle(<name> SOURCES <src>... [LIBS <lib>...])
#
# Builds one plug-in bundle: a MODULE library named <name>.so (no "lib"
# prefix, as a host looks for bundles by name) that exports only the host
# entry points. Shared code comes in through the static libraries in LIBS.
set(EQUI_BUNDLE_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/bundle_exports.map)

function(equi_add_bundle name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bundles
    LINK_DEPENDS ${EQUI_BUNDLE_EXPORTS})
  # The version script is the second guard after -fvisibility=hidden: symbols
  # pulled in from static archives or templates never leak out of a bundle.
  target_link_options(${name} PRIVATE
    "LINKER:--version-script=${EQUI_BUNDLE_EXPORTS}"
    "LINKER:--no-undefined")
endfunction()
