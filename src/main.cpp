#include "driver/params.hpp"
#include "numeric/working.hpp"

#if !GADEMO_WORKING_SOFT
#include <fpu_control.h>
#endif

namespace {

// With the x87 type all arithmetic runs in the x87 extended format: 64-bit significand,
// rounding to nearest, exceptions masked (a division by zero gives an infinity, not a
// trap). The own type rounds by itself and leaves the processor as it is.
void prepare_working_precision() {
#if !GADEMO_WORKING_SOFT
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
