#pragma once
// A format that reaches up into the run: the include check must refuse it.
#include "core/run/budget.h"
