# Every third-party library comes from Debian's packages (scripts/install-deps).
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo pangocairo pangoft2 harfbuzz freetype2 fontconfig)
pkg_check_modules(FFTW REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Multimedia Svg Test DBus)

# libyuv ships no pkg-config file on Debian.
find_library(YUV_LIBRARY yuv REQUIRED)
find_path(YUV_INCLUDE_DIR libyuv.h REQUIRED)
add_library(vexa_yuv INTERFACE)
target_link_libraries(vexa_yuv INTERFACE ${YUV_LIBRARY})
target_include_directories(vexa_yuv INTERFACE ${YUV_INCLUDE_DIR})

# LibRaw's pkg-config file asks every user to build with OpenMP; only the
# library itself uses it, so link it directly.
find_library(RAW_LIBRARY raw_r REQUIRED)
find_path(RAW_INCLUDE_DIR libraw/libraw.h REQUIRED)
add_library(vexa_raw INTERFACE)
target_link_libraries(vexa_raw INTERFACE ${RAW_LIBRARY})
target_include_directories(vexa_raw INTERFACE ${RAW_INCLUDE_DIR})
