# Cross build for 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu),
# its programs and tests run on this machine under user-mode QEMU.
#
# Libraries come from Debian's multiarch packages of the arm64 architecture
# (libgtest-dev:arm64, libmpfr-dev:arm64, ...), which live beside the host's in
# /usr/lib/aarch64-linux-gnu and share /usr/include, so there is no separate sysroot:
# the cross compiler searches those folders itself. The multiarch C and C++ runtime
# (libc6:arm64, libstdc++6:arm64) also gives /lib/ld-linux-aarch64.so.1, so the
# emulated programs load their libraries exactly as on an arm64 Debian machine, and
# the programs they start themselves (the tests start the program, gasweep starts it
# through GNU parallel) reach QEMU through the kernel's binfmt_misc registration
# that `.ci/install-deps --tests` makes.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(GADEMO_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(NOT GADEMO_QEMU_AARCH64)
  message(FATAL_ERROR "the arm64 build runs its tests under qemu-aarch64: install the package qemu-user-static")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${GADEMO_QEMU_AARCH64})

# Programs found by the build (gzip, sh, lintian, gnuplot) are the host's own;
# libraries, headers and CMake packages are the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
