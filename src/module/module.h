// The module object, the library-wide state behind the exported entry points. The module sits
// on top of every other layer: it is what lists the classes.
#ifndef QVX_MODULE_MODULE_H
#define QVX_MODULE_MODULE_H

#include "quorvex/module.h"

namespace qvx {

// The module object while the library is initialised, else null.
IModule* CurrentModule();

uint32_t ModuleInitialize();
uint32_t ModuleGetInterface(IModule** out);
uint32_t ModuleFinalize();

}  // namespace qvx

#endif
