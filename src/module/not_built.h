// The creator of table rows whose class is not part of this build: it creates nothing, so
// IModule::CreateObject and the registry lookups answer E_CREATE_FAILED.
#ifndef QVX_MODULE_NOT_BUILT_H
#define QVX_MODULE_NOT_BUILT_H

#include "quorvex/element.h"

namespace qvx {

inline IElement* QVX_CALL NotBuilt() { return nullptr; }

}  // namespace qvx

#endif
