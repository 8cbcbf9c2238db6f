// Everything a host needs: include this header and link the library.
#ifndef QUORVEX_QUORVEX_H
#define QUORVEX_QUORVEX_H

#include "quorvex/platform.h"
#include "quorvex/result.h"
#include "quorvex/ids.h"
#include "quorvex/types.h"
#include "quorvex/element.h"
#include "quorvex/ref.h"
#include "quorvex/host.h"
#include "quorvex/module.h"
#include "quorvex/universal.h"
#include "quorvex/containers.h"
#include "quorvex/x509.h"
#include "quorvex/national.h"
#include "quorvex/documents.h"
#include "quorvex/cms.h"
#include "quorvex/enveloped.h"
#include "quorvex/request.h"
#include "quorvex/private_key.h"
#include "quorvex/certificate_record.h"
#include "quorvex/status_info.h"
#include "quorvex/status.h"
#include "quorvex/tsp.h"
#include "quorvex/values.h"

#endif
