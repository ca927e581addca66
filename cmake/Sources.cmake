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

# The data block codec: the stream, every record and block encoding and the
# pipe key, with the character walk of the code page they rely on. The CAD
# side links it on its own (public headers under include/qxvant/codec/); the
# plug-in, the reference host and the tests link the same library.
qxvant_glob(QXVANT_CODEC_SOURCES datablock)
list(APPEND QXVANT_CODEC_SOURCES ${CMAKE_SOURCE_DIR}/platform/codepage.cc
     ${CMAKE_SOURCE_DIR}/platform/${QXVANT_PLATFORM}/codepage.cc)
# Format pieces: the rest of the platform, geometry and the system texts. The
# reference host and the tests link these too.
qxvant_glob(QXVANT_FORMAT_SOURCES platform platform/${QXVANT_PLATFORM} geometry common)
list(REMOVE_ITEM QXVANT_FORMAT_SOURCES ${CMAKE_SOURCE_DIR}/platform/codepage.cc
     ${CMAKE_SOURCE_DIR}/platform/${QXVANT_PLATFORM}/codepage.cc)
# The plug-in proper.
qxvant_glob(QXVANT_PLUGIN_SOURCES messaging entry module pipe label)

add_library(qxvant_codec STATIC ${QXVANT_CODEC_SOURCES})
add_library(QxVantAppAsynchCMDManager::codec ALIAS qxvant_codec)
target_include_directories(qxvant_codec PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_include_directories(qxvant_codec PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_features(qxvant_codec PUBLIC cxx_std_17)
target_compile_options(qxvant_codec PRIVATE ${QXVANT_WARNINGS})
set_target_properties(qxvant_codec PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                      EXPORT_NAME codec)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
  # Linked into the plug-in, which must stay unloadable (see below).
  target_compile_options(qxvant_codec PRIVATE -fno-gnu-unique)
endif()

add_library(qxvant_format STATIC ${QXVANT_FORMAT_SOURCES})
target_include_directories(qxvant_format PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
target_compile_options(qxvant_format PRIVATE ${QXVANT_WARNINGS})
set_target_properties(qxvant_format PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(qxvant_format PUBLIC qxvant_codec)
if(WIN32)
  target_link_libraries(qxvant_format PUBLIC ole32 rpcrt4 winmm)
else()
  target_link_libraries(qxvant_format PUBLIC ${CMAKE_DL_LIBS} pthread)
endif()

# Stand-in of the host's tools library (mouse selection). The plug-in does not
# link it: it looks the library up in the host's process at run time.
add_library(QxVantOgreAppTools SHARED ${CMAKE_SOURCE_DIR}/host/tools/ogre_app_tools.cc)
target_include_directories(QxVantOgreAppTools PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(QxVantOgreAppTools PUBLIC cxx_std_17)
target_compile_definitions(QxVantOgreAppTools PRIVATE QXVANT_TOOLS_BUILDING)
target_compile_options(QxVantOgreAppTools PRIVATE ${QXVANT_WARNINGS})
set_target_properties(QxVantOgreAppTools PROPERTIES CXX_VISIBILITY_PRESET hidden PREFIX "" EXPORT_NAME tools)
add_library(QxVantAppAsynchCMDManager::tools ALIAS QxVantOgreAppTools)

# One compilation of the plug-in's sources serves the shared library and the
# static library that unit tests link.
add_library(qxvant_plugin_objs OBJECT ${QXVANT_PLUGIN_SOURCES} ${QXVANT_FORMAT_SOURCES})
target_include_directories(qxvant_plugin_objs PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(qxvant_plugin_objs PUBLIC qxvant_codec)
target_compile_definitions(qxvant_plugin_objs PUBLIC QXVANT_BUILDING)
target_compile_options(qxvant_plugin_objs PRIVATE ${QXVANT_WARNINGS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
  # Keep the library unloadable: no STB_GNU_UNIQUE symbols pin it in memory.
  # (GCC only: clang never makes such symbols and knows no such option.)
  target_compile_options(qxvant_plugin_objs PRIVATE -fno-gnu-unique)
endif()
set_target_properties(qxvant_plugin_objs PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(QxVantAppAsynchCMDManager SHARED $<TARGET_OBJECTS:qxvant_plugin_objs>)
set_target_properties(QxVantAppAsynchCMDManager PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden EXPORT_NAME plugin)
add_library(QxVantAppAsynchCMDManager::plugin ALIAS QxVantAppAsynchCMDManager)
# What a client of the exported classes needs: the public headers and C++17
# (the records carry std::string and std::vector, so the client must also
# share the plug-in's compiler and standard library).
target_include_directories(QxVantAppAsynchCMDManager INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(QxVantAppAsynchCMDManager INTERFACE cxx_std_17)
add_dependencies(QxVantAppAsynchCMDManager QxVantOgreAppTools)
target_link_libraries(QxVantAppAsynchCMDManager PRIVATE qxvant_codec)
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
target_link_libraries(qxvant_plugin_static PUBLIC QxVantOgreAppTools qxvant_codec)
if(WIN32)
  target_link_libraries(qxvant_plugin_static PUBLIC ole32 rpcrt4 winmm user32)
else()
  target_link_libraries(qxvant_plugin_static PUBLIC ${CMAKE_DL_LIBS} pthread)
endif()
