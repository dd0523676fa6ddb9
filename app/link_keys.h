// Link values as the order table's server compares them. SQL Server ignores trailing blanks in
// every comparison, compares text case-insensitively under the usual collations, and converts a
// char or numeric BSN to a number to compare it with a header's SN: the rows it returns for a
// key belong to that key, and the program files them the same way.
#pragma once

#include <optional>
#include <string>

// An order number without its trailing blanks: 'A1' and 'A1  ' name one order.
std::string OrderNumberKey(const std::string& dno);

// An order number as a case-insensitive collation sees it: ASCII letters in upper case, every
// Big5 character (whose second byte may look like a letter) left as it is.
std::string FoldedOrderNumber(const std::string& dno);

// A number as its digits: blanks around it, a sign, leading zeros and a fraction of zeros do not
// count ("0010.00" is "10", "-0" is "0"). Empty for text that is no whole number.
std::optional<std::string> WholeNumber(const std::string& text);

// Whether a BSN names the header SN `sn`, compared as numbers.
bool SameNumber(const std::string& bsn, const std::string& sn);
