// Texts of the database engine: error messages and the values of result columns, as the bridge
// shows and writes them.
#pragma once

#include <string>
#include <vector>

// One message from the engine's diagnostic records: every line trimmed of surrounding blanks,
// empty lines and repeats left out, joined by CR LF with none at the end. Without any text,
// "Database engine error $xxxx" with the status in four hexadecimal digits.
std::string EngineErrorText(const std::vector<std::string>& records, int status);

// "An error occurred while attempting to initialize the database engine (error $xxxx)".
std::string EngineStartErrorText(int status);

// A floating-point value in general format with up to 15 significant digits: 1.5, 0.1, 1E20,
// 1.5E-5.
std::string FloatText(double value);

// Compares column names without regard to ASCII case.
bool SameColumnName(const std::string& a, const std::string& b);
