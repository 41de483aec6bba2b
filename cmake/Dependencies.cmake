find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Freetype REQUIRED)
find_package(GTest CONFIG REQUIRED)
find_package(JPEG REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_library(UCL_LIBRARY ucl REQUIRED)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# Double precision, with triangle meshes.
pkg_check_modules(ODE REQUIRED IMPORTED_TARGET ode)

# The C++ build of Lua raises its errors as exceptions, so they run the destructors of the frames they leave.
pkg_check_modules(Lua REQUIRED IMPORTED_TARGET lua5.1-c++)
# Linked statically: each object's script step makes a few dozen calls into it, and a call into a shared library
# passes through a stub.
find_library(LUA_STATIC_LIBRARY liblua5.1-c++.a HINTS ${Lua_LIBRARY_DIRS} REQUIRED)
set_target_properties(PkgConfig::Lua PROPERTIES INTERFACE_LINK_LIBRARIES "${LUA_STATIC_LIBRARY};m;${CMAKE_DL_LIBS}")

# OpenAL Soft with freealut plays the sound; vorbisfile decodes it, and vorbisenc writes the sample's.
pkg_check_modules(OpenAL REQUIRED IMPORTED_TARGET openal freealut)
pkg_check_modules(Vorbis REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
pkg_check_modules(VorbisEncoder REQUIRED IMPORTED_TARGET vorbisenc)
# Movies decode through the legacy theora_* calls, which libtheoradec carries; theoraenc writes the test clips.
pkg_check_modules(Theora REQUIRED IMPORTED_TARGET theoradec)
pkg_check_modules(TheoraEncoder REQUIRED IMPORTED_TARGET theoraenc)
