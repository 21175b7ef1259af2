# Instruments the whole project for the libFuzzer targets in this folder. Included from the top
# CMakeLists.txt before any target exists, because the code under test lives in the layer
# libraries, not in the fuzz targets: every object gets coverage counters and the address and
# undefined-behaviour checks, and only the targets themselves link libFuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SCRIVLET_FUZZ needs clang (libFuzzer): configure with "
                        "-DCMAKE_CXX_COMPILER=clang++-14, or use `scripts/scrivlet fuzz`.")
endif()

# Undefined behaviour aborts instead of printing and carrying on, so the fuzzer keeps the input.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
