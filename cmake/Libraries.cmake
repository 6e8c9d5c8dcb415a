# The installed libraries; scripts/packages.txt names their packages.

find_package(PkgConfig REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Widgets Multimedia)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(FFmpeg REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
# The tests read the virtual screen from its server.
pkg_check_modules(Xcb REQUIRED IMPORTED_TARGET xcb)
include(OnnxRuntime)
