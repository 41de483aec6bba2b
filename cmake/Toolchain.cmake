set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Without contraction, float results are the same on every processor and at every optimisation level.
add_compile_options(-Wall -Wextra -Werror -ffp-contract=off -fno-math-errno -ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Debian 12's libstdc++ calls its own deprecated get_temporary_buffer from stable_sort, and clang 19 reports it.
    add_compile_options(-Wno-deprecated-declarations)
endif()

set(CORVANE_SANITIZERS "" CACHE STRING "Comma-separated list for -fsanitize")
if(CORVANE_SANITIZERS)
    add_compile_options(-fsanitize=${CORVANE_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${CORVANE_SANITIZERS})
    if(CORVANE_SANITIZERS MATCHES "address")
        add_library(corvane-sanitizer-options OBJECT ${CMAKE_CURRENT_LIST_DIR}/SanitizerOptions.cpp)
        link_libraries(corvane-sanitizer-options)
    endif()
endif()

find_program(CCACHE ccache)
if(CCACHE)
    # Relative paths let all checkouts on a machine share their results.
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

find_program(MOLD mold)
if(MOLD)
    add_link_options(-fuse-ld=mold)
endif()
