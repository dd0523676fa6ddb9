// The local wall-clock time.
#pragma once

#include "app/service_code.h"

LocalTime Now();
