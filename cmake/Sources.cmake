# Source sets of the plug-in. Each subsystem folder is globbed so that adding a
# file needs no edit here; *_test.cc, *_benchmark.cc and *_fuzz.cc never enter
# a library.
function(qxvant_glob out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cc)
    list(FILTER found EXCLUDE REGEX "_(test|benchmark|fuzz)\\.cc$")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Format pieces: platform, geometry, data blocks and the system texts. The
# reference host and the tests link these too.
qxvant_glob(QXVANT_FORMAT_SOURCES platform platform/${QXVANT_PLATFORM} geometry datablock common)
# The plug-in proper.
qxvant_glob(QXVANT_PLUGIN_SOURCES messaging entry pipe label)

add_library(qxvant_format STATIC ${QXVANT_FORMAT_SOURCES})
target_include_directories(qxvant_format PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
target_compile_options(qxvant_format PRIVATE ${QXVANT_WARNINGS})
set_target_properties(qxvant_format PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
if(WIN32)
  target_link_libraries(qxvant_format PUBLIC ole32 rpcrt4 winmm)
else()
  target_link_libraries(qxvant_format PUBLIC ${CMAKE_DL_LIBS} pthread)
endif()

# Stand-in of the host's tools library (mouse selection). The plug-in does not
# link it: it looks the library up in the host's process at run time.
add_library(QxVantOgreAppTools SHARED ${CMAKE_SOURCE_DIR}/host/tools/ogre_app_tools.cc)
target_include_directories(QxVantOgreAppTools PUBLIC ${CMAKE_SOURCE_DIR}/include)
target_compile_definitions(QxVantOgreAppTools PRIVATE QXVANT_TOOLS_BUILDING)
target_compile_options(QxVantOgreAppTools PRIVATE ${QXVANT_WARNINGS})
set_target_properties(QxVantOgreAppTools PROPERTIES CXX_VISIBILITY_PRESET hidden PREFIX "")

# One compilation of the plug-in's sources serves the shared library and the
# static library that unit tests link.
add_library(qxvant_plugin_objs OBJECT ${QXVANT_PLUGIN_SOURCES} ${QXVANT_FORMAT_SOURCES})
target_include_directories(qxvant_plugin_objs PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
target_compile_definitions(qxvant_plugin_objs PUBLIC QXVANT_BUILDING)
target_compile_options(qxvant_plugin_objs PRIVATE ${QXVANT_WARNINGS})
if(NOT MSVC AND NOT WIN32)
  # Keep the library unloadable: no STB_GNU_UNIQUE symbols pin it in memory.
  target_compile_options(qxvant_plugin_objs PRIVATE -fno-gnu-unique)
endif()
set_target_properties(qxvant_plugin_objs PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(QxVantAppAsynchCMDManager SHARED $<TARGET_OBJECTS:qxvant_plugin_objs>)
set_target_properties(QxVantAppAsynchCMDManager PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
add_dependencies(QxVantAppAsynchCMDManager QxVantOgreAppTools)
if(WIN32)
  target_link_libraries(QxVantAppAsynchCMDManager PRIVATE ole32 rpcrt4 winmm user32)
  target_link_options(QxVantAppAsynchCMDManager PRIVATE -static-libgcc -static-libstdc++)
else()
  target_link_libraries(QxVantAppAsynchCMDManager PRIVATE ${CMAKE_DL_LIBS} pthread)
  set_target_properties(QxVantAppAsynchCMDManager PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
endif()

add_library(qxvant_plugin_static STATIC $<TARGET_OBJECTS:qxvant_plugin_objs>)
target_include_directories(qxvant_plugin_static PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
target_compile_definitions(qxvant_plugin_static PUBLIC QXVANT_BUILDING)
target_link_libraries(qxvant_plugin_static PUBLIC QxVantOgreAppTools)
if(WIN32)
  target_link_libraries(qxvant_plugin_static PUBLIC ole32 rpcrt4 winmm user32)
else()
  target_link_libraries(qxvant_plugin_static PUBLIC ${CMAKE_DL_LIBS} pthread)
endif()
