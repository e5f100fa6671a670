# Warnings for every target of the project; exact floating comparisons are intended
# throughout, so -Wfloat-equal stays off.
add_library(gademo_warnings INTERFACE)
target_compile_options(gademo_warnings INTERFACE -Wall -Wextra -Wpedantic)
