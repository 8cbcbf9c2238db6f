// The module object, the library-wide state behind the exported entry points.
#ifndef QVX_FRAME_MODULE_H
#define QVX_FRAME_MODULE_H

#include "quorvex/module.h"

namespace qvx {

// The module object while the library is initialised, else null.
IModule* CurrentModule();

uint32_t ModuleInitialize();
uint32_t ModuleGetInterface(IModule** out);
uint32_t ModuleFinalize();

}  // namespace qvx

#endif
