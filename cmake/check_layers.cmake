# The layers of the source folders, checked on their #include lines:
#
#   include/qxvant, common  <-  platform  <-  geometry, datablock, module
#                           <-  pipe, label  <-  messaging  <-  entry
#
# and beside the plug-in the reference host and the tool, which reach it only
# by loading it: they may use what it shares (public headers, the system
# texts, the platform layer, geometry, the codec) and nothing of its inside.
# A file may include from its own folder and from the folders listed for it;
# anything else runs back up a layer and fails the check, one line per
# include. Tests, benchmarks and fuzz targets may include anything.
#
#   cmake -DSOURCE_DIR=<tree> -P cmake/check_layers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: give -DSOURCE_DIR=<source tree>")
endif()

# Folder (as its files name it) -> the folders it may include from.
set(allowed_qxvant)
set(allowed_common qxvant)
set(allowed_platform qxvant common)
set(allowed_geometry qxvant common platform)
set(allowed_datablock qxvant common platform)
set(allowed_module qxvant common platform)
set(allowed_pipe qxvant common platform geometry datablock module)
set(allowed_label qxvant common platform geometry datablock module)
set(allowed_messaging qxvant common platform geometry datablock module pipe label)
set(allowed_entry qxvant common platform geometry datablock module pipe label messaging)
set(allowed_host qxvant common platform geometry datablock)
set(allowed_host_tools qxvant)
set(allowed_tool qxvant common platform geometry datablock host)

# Where each folder's files lie; a file in host/tools/ belongs to host_tools.
set(folders include/qxvant common platform geometry datablock module pipe label messaging entry host tool)

set(faults 0)
foreach(dir ${folders})
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${SOURCE_DIR}/${dir}/*.h" "${SOURCE_DIR}/${dir}/*.cc")
  foreach(file ${files})
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
    if(dir STREQUAL "include/qxvant")
      set(layer qxvant)
    elseif(relative MATCHES "^host/tools/")
      set(layer host_tools)
    else()
      set(layer ${dir})
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
      # A bare file name is the file's own folder.
      if(NOT included MATCHES "/")
        continue()
      endif()
      string(REGEX REPLACE "/.*$" "" from "${included}")
      if(from STREQUAL "host" AND included MATCHES "^host/tools/")
        set(from host_tools)
      endif()
      if(from STREQUAL layer)
        continue()
      endif()
      list(FIND allowed_${layer} "${from}" found)
      if(found EQUAL -1)
        string(REPLACE ";" ", " below "${allowed_${layer}}")
        if(below STREQUAL "")
          set(below "nothing")
        endif()
        message("${relative}: includes \"${included}\", outside its layer (beside its own folder ${layer} may include ${below})")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) run against the layers")
endif()
message("every include keeps to the layers")
