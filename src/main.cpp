#include <fpu_control.h>

#include "driver/params.hpp"

namespace {

// All arithmetic runs in the x87 extended format: 64-bit significand, rounding to
// nearest, exceptions masked (a division by zero gives an infinity, not a trap).
void prepare_working_precision() {
    fpu_control_t cw = _FPU_DEFAULT;
    cw = (cw & ~(_FPU_EXTENDED | _FPU_DOUBLE | _FPU_SINGLE)) | _FPU_EXTENDED;
    cw = (cw & ~(_FPU_RC_DOWN | _FPU_RC_UP | _FPU_RC_ZERO)) | _FPU_RC_NEAREST;
    _FPU_SETCW(cw);
}

}  // namespace

int main(int argc, char** argv) {
    prepare_working_precision();
    return run_program(argc, argv);
}
