// The local wall-clock time and how the regional settings write it.
#pragma once

#include <string>

#include "app/service_code.h"

LocalTime Now();

// The separator between hours, minutes and seconds in the user's regional settings.
std::string TimeSeparator();
