// The three exported entry points.
#include "module/module.h"

extern "C" {

// The module counts successful initialise calls, so each needs its own QvxFinalize before the
// module is destroyed.
QVX_API uint32_t QVX_CALL QvxInitialize(void) { return qvx::ModuleInitialize(); }
QVX_API uint32_t QVX_CALL QvxGetInterface(qvx::IModule** out) { return qvx::ModuleGetInterface(out); }
QVX_API uint32_t QVX_CALL QvxFinalize(void) { return qvx::ModuleFinalize(); }

}
