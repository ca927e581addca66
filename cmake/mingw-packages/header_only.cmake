# A header-only library of the build machine for the Windows target: its
# headers are reached through a folder that holds nothing else, since the
# build machine's /usr/include must not mix with the target's C library.
#   qxvant_header_only_package(<imported target> <folder under /usr/include>)
function(qxvant_header_only_package target folder)
  set(dir ${CMAKE_BINARY_DIR}/cross-include/${folder})
  if(NOT EXISTS ${dir}/${folder})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK /usr/include/${folder} ${dir}/${folder} SYMBOLIC)
  endif()
  if(NOT TARGET ${target})
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${dir})
  endif()
endfunction()
