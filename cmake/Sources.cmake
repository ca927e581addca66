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
# What the plug-in shares with the reference host and the tool beside the
# codec: the rest of the platform layer, geometry and the system texts. They
# link it as a library of their own (qxvant_shared); the plug-in compiles the
# same folders into its own layers below, with its export and unload flags.
qxvant_glob(QXVANT_SHARED_SOURCES platform platform/${QXVANT_PLATFORM} geometry common)
list(REMOVE_ITEM QXVANT_SHARED_SOURCES ${CMAKE_SOURCE_DIR}/platform/codepage.cc
     ${CMAKE_SOURCE_DIR}/platform/${QXVANT_PLATFORM}/codepage.cc)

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

add_library(qxvant_shared STATIC ${QXVANT_SHARED_SOURCES})
target_include_directories(qxvant_shared PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
target_compile_options(qxvant_shared PRIVATE ${QXVANT_WARNINGS})
set_target_properties(qxvant_shared PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(qxvant_shared PUBLIC qxvant_codec)
if(WIN32)
  target_link_libraries(qxvant_shared PUBLIC ole32 rpcrt4 winmm)
else()
  target_link_libraries(qxvant_shared PUBLIC ${CMAKE_DL_LIBS} pthread)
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

# The plug-in's layers, one object library per folder, each linking only the
# layers below it, so that the target graph is the layer diagram of the
# README (cmake/check_layers.cmake checks the #include lines against it):
#
#   common  <-  platform  <-  geometry, module (datablock: qxvant_codec)
#           <-  pipe, label  <-  messaging  <-  entry
#
# One compilation of each layer serves the shared library and the static
# library that unit tests link; neither takes the objects of a layer through
# another, so both name every layer.
function(qxvant_plugin_layer name)
  cmake_parse_arguments(arg "" "" "FOLDERS;BELOW" ${ARGN})
  qxvant_glob(sources ${arg_FOLDERS})
  if(name STREQUAL "platform")
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/platform/codepage.cc
         ${CMAKE_SOURCE_DIR}/platform/${QXVANT_PLATFORM}/codepage.cc)
  endif()
  set(target qxvant_plugin_${name})
  if(NOT sources)
    # A folder of headers only (common/): its layer carries no objects.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
    target_compile_definitions(${target} INTERFACE QXVANT_BUILDING)
    target_link_libraries(${target} INTERFACE ${arg_BELOW})
    return()
  endif()
  add_library(${target} OBJECT ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
  target_compile_definitions(${target} PUBLIC QXVANT_BUILDING)
  target_compile_options(${target} PRIVATE ${QXVANT_WARNINGS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
    # Keep the library unloadable: no STB_GNU_UNIQUE symbols pin it in memory.
    # (GCC only: clang never makes such symbols and knows no such option.)
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PUBLIC ${arg_BELOW})
endfunction()

qxvant_plugin_layer(common FOLDERS common)
qxvant_plugin_layer(platform FOLDERS platform platform/${QXVANT_PLATFORM} BELOW qxvant_plugin_common)
qxvant_plugin_layer(geometry FOLDERS geometry BELOW qxvant_plugin_platform)
qxvant_plugin_layer(module FOLDERS module BELOW qxvant_plugin_platform)
qxvant_plugin_layer(pipe FOLDERS pipe BELOW qxvant_plugin_geometry qxvant_codec qxvant_plugin_module)
qxvant_plugin_layer(label FOLDERS label BELOW qxvant_plugin_geometry qxvant_codec qxvant_plugin_module)
qxvant_plugin_layer(messaging FOLDERS messaging BELOW qxvant_plugin_pipe qxvant_plugin_label)
qxvant_plugin_layer(entry FOLDERS entry BELOW qxvant_plugin_messaging)
# The objects go in the order they always had (static constructors run in
# link order): the plug-in's own folders, then the shared ones.
set(QXVANT_PLUGIN_OBJECTS)
foreach(layer messaging entry module pipe label platform geometry common)
  get_target_property(kind qxvant_plugin_${layer} TYPE)
  if(kind STREQUAL "OBJECT_LIBRARY")
    list(APPEND QXVANT_PLUGIN_OBJECTS $<TARGET_OBJECTS:qxvant_plugin_${layer}>)
  endif()
endforeach()

add_library(QxVantAppAsynchCMDManager SHARED ${QXVANT_PLUGIN_OBJECTS})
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

add_library(qxvant_plugin_static STATIC ${QXVANT_PLUGIN_OBJECTS})
target_include_directories(qxvant_plugin_static PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
target_compile_definitions(qxvant_plugin_static PUBLIC QXVANT_BUILDING)
target_link_libraries(qxvant_plugin_static PUBLIC QxVantOgreAppTools qxvant_codec)
if(WIN32)
  target_link_libraries(qxvant_plugin_static PUBLIC ole32 rpcrt4 winmm user32)
else()
  target_link_libraries(qxvant_plugin_static PUBLIC ${CMAKE_DL_LIBS} pthread)
endif()
