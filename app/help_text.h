// The help page's text, naming the export folder in effect at start.
#pragma once

#include <string>

std::string HelpText(const std::string& exportDir);
