#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

#include "driver/params.hpp"

namespace {

// All arithmetic runs in the x87 extended format: 64-bit significand, rounding to
// nearest, exceptions masked (a division by zero gives an infinity, not a trap).
// Other machines have no x87 unit: the own working type rounds by itself.
void prepare_working_precision() {
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t cw = _FPU_DEFAULT;
    cw = (cw & ~(_FPU_EXTENDED | _FPU_DOUBLE | _FPU_SINGLE)) | _FPU_EXTENDED;
    cw = (cw & ~(_FPU_RC_DOWN | _FPU_RC_UP | _FPU_RC_ZERO)) | _FPU_RC_NEAREST;
    _FPU_SETCW(cw);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    prepare_working_precision();
    return run_program(argc, argv);
}
