# mopencl_add_kernel_bundle(<target> NAME <bundle> DIRECTORY <dir> PREFIX <path>)
#
# Embeds every (non-hidden) file of <dir> in the Qt resource bundle <bundle>, each under
# ":/<path>/<file name>", and compiles the registration code into the OBJECT
# library <target>. The registration functions are then
# qInitResources_<bundle>() and qCleanupResources_<bundle>(); a static object
# of the generated source registers the bundle when the binary is loaded and
# unregisters it when it is unloaded.
#
# The file list is globbed with CONFIGURE_DEPENDS, so adding a source to <dir>
# is picked up by the next build without editing any CMake file. The bundle
# is written in resource format 2 with zlib compression at Qt's default level
# and threshold (an entry is compressed when that saves at least 70 %).
function(mopencl_add_kernel_bundle target)
  cmake_parse_arguments(K "" "NAME;DIRECTORY;PREFIX" "" ${ARGN})
  file(GLOB _files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${K_DIRECTORY}/*")
  # Hidden files (editor swap files and the like) are not sources.
  list(FILTER _files EXCLUDE REGEX "/\\.[^/]*$")
  list(SORT _files)

  set(_entries "")
  foreach(_file IN LISTS _files)
    get_filename_component(_name "${_file}" NAME)
    string(APPEND _entries "    <file alias=\"${K_PREFIX}/${_name}\">${_file}</file>\n")
  endforeach()

  set(_dir "${CMAKE_CURRENT_BINARY_DIR}/${K_NAME}")
  set(_qrc "${_dir}/${K_NAME}.qrc")
  set(_cpp "${_dir}/qrc_${K_NAME}.cpp")
  file(CONFIGURE OUTPUT "${_qrc}" CONTENT
"<!DOCTYPE RCC><RCC version=\"1.0\">
<qresource prefix=\"/\">
${_entries}</qresource>
</RCC>
")

  add_custom_command(
    OUTPUT "${_cpp}"
    COMMAND Qt5::rcc --name ${K_NAME} --format-version 2 --compress-algo zlib
            --output "${_cpp}" "${_qrc}"
    DEPENDS "${_qrc}" ${_files} Qt5::rcc
    COMMENT "Embedding ${K_NAME}"
    VERBATIM)

  add_library(${target} OBJECT "${_cpp}")
  target_link_libraries(${target} PRIVATE Qt5::Core)
endfunction()
