// Reading a text column of the current row, in as many pieces as the driver hands it over.
#pragma once

#include <optional>
#include <string>

#include "db/odbc_api.h"

// SQLGetData, or a stand-in with its signature.
using GetDataFunction = SQLRETURN(SQL_API*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*);

// The column's whole text, or no value for NULL. A piece that does not end the text is taken
// as long as the driver wrote it, up to the zero it ends with: a driver converting the text
// may stop a byte short of the buffer rather than split a character.
std::optional<std::string> ReadTextColumn(SQLHSTMT statement, SQLUSMALLINT column,
                                          GetDataFunction getData = &SQLGetData);
