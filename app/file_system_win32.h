// The few file-system facts the start-up needs.
#pragma once

#include <string>

// The running executable's full path.
std::string ExecutablePath();

bool DirectoryExists(const std::string& path);

// Creates one directory level unless it exists; throws the input/output error of the failure.
void EnsureDirectory(const std::string& path);
