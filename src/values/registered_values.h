// Every value class the factory table and the registries create.
#ifndef QVX_VALUES_REGISTERED_VALUES_H
#define QVX_VALUES_REGISTERED_VALUES_H

#include "values/basic_constraints.h"
#include "values/certificate_reference.h"
#include "values/crl_values.h"
#include "values/directory_attributes.h"
#include "values/distribution_points.h"
#include "values/info_access.h"
#include "values/key_identifiers.h"
#include "values/key_usage.h"
#include "values/key_usage_period.h"
#include "values/policies.h"
#include "values/simple_values.h"

#endif
