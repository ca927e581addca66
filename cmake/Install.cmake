# `cmake --install` puts the plug-in, the tools-library stand-in, the data
# block codec, the public headers, vanthost with its scenarios and the Python
# codec under a prefix, with a CMake package:
#
#   find_package(QxVantAppAsynchCMDManager CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE QxVantAppAsynchCMDManager::plugin    # exported classes
#                                     QxVantAppAsynchCMDManager::codec)    # data blocks, CAD side
#
# Layout under the prefix (Windows puts the DLLs in bin/ beside vanthost.exe):
#   lib/ (bin/)                     QxVantAppAsynchCMDManager, QxVantOgreAppTools
#   lib/                            libqxvant_codec.a
#   include/qxvant/                 public headers (codec/ for the codec)
#   bin/                            vanthost
#   share/QxVantAppAsynchCMDManager/  scenarios/, examples/, and serve/ for the
#                                   pages `vanthost serve` serves
#   python/                         the qxvant_codec Python package
#   lib/cmake/QxVantAppAsynchCMDManager/  the package
include(CMakePackageConfigHelpers)

set(QXVANT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QxVantAppAsynchCMDManager)
# vanthost finds its data at ../share/QxVantAppAsynchCMDManager from its own
# folder; the build tree mirrors that layout (see tool/CMakeLists.txt).
set(QXVANT_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/QxVantAppAsynchCMDManager)
# Where `vanthost serve` finds the files it serves (web/, three/): install
# them with qxvant_install_serve_assets(SUBDIR FILES...|DIRECTORY...), which
# puts them under serve/SUBDIR. The build tree's data folder links serve/web
# and serve/three to the source tree (tool/CMakeLists.txt).
set(QXVANT_INSTALL_SERVEDIR ${QXVANT_INSTALL_DATADIR}/serve)
set(QXVANT_INSTALL_PYTHONDIR python)

function(qxvant_install_serve_assets subdir)
  install(${ARGN} DESTINATION ${QXVANT_INSTALL_SERVEDIR}/${subdir})
endfunction()

install(TARGETS QxVantAppAsynchCMDManager QxVantOgreAppTools qxvant_codec
        EXPORT QxVantAppAsynchCMDManagerTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/qxvant DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

install(EXPORT QxVantAppAsynchCMDManagerTargets NAMESPACE QxVantAppAsynchCMDManager::
        DESTINATION ${QXVANT_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QxVantAppAsynchCMDManagerConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/QxVantAppAsynchCMDManagerConfig.cmake
                              INSTALL_DESTINATION ${QXVANT_INSTALL_CMAKEDIR}
                              PATH_VARS QXVANT_INSTALL_DATADIR QXVANT_INSTALL_PYTHONDIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QxVantAppAsynchCMDManagerConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/QxVantAppAsynchCMDManagerConfig.cmake
              ${CMAKE_BINARY_DIR}/QxVantAppAsynchCMDManagerConfigVersion.cmake
        DESTINATION ${QXVANT_INSTALL_CMAKEDIR})

install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/qxvant_codec DESTINATION ${QXVANT_INSTALL_PYTHONDIR}
        FILES_MATCHING PATTERN "*.py")
# vanthost, its scenarios and examples: tool/CMakeLists.txt.
