// Text columns, piece by piece.
#include "db/text_column.h"

#include <algorithm>

namespace {

size_t WrittenLength(const char* buffer, size_t size) {
  return static_cast<size_t>(std::find(buffer, buffer + size - 1, '\0') - buffer);
}

}  // namespace

std::optional<std::string> ReadTextColumn(SQLHSTMT statement, SQLUSMALLINT column, GetDataFunction getData) {
  std::string value;
  char buffer[4096];
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = getData(statement, column, SQL_C_CHAR, buffer, sizeof(buffer), &indicator);
    if (rc == SQL_NO_DATA) break;
    Check(rc, SQL_HANDLE_STMT, statement);
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    // The last piece's indicator is its length. A piece with more to come ends at its zero:
    // its indicator is what is left in all (or not known), not the size of this piece.
    const bool last = rc == SQL_SUCCESS;
    const bool lengthKnown = last && indicator >= 0 && indicator < static_cast<SQLLEN>(sizeof(buffer));
    value.append(buffer, lengthKnown ? static_cast<size_t>(indicator) : WrittenLength(buffer, sizeof(buffer)));
    if (last) break;
  }
  return value;
}
