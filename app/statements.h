// Every statement the bridge sends to the order table MedicineBAG2, byte for byte as the
// hospital's table and its other users expect them.
#pragma once

#include <string>
#include <vector>

// A value placed between single quotes; an embedded quote is doubled so that it stays part of
// the value.
std::string Quoted(const std::string& value);

// Pending headers of this family and machine (ordered by SN for the JVM family).
std::string HeaderQuery(const std::string& family, const std::string& machine);

// Details of one header, by order number (link field "DNO") or by the header's SN ("BSN").
std::string DetailQuery(const std::string& family, const std::string& linkField, const std::string& machine,
                        const std::string& dno, const std::string& sn);

// Takes the header from pending to handled, only while it is still pending: it changes no row
// when the hospital has withdrawn the order, someone marked it by hand, or another bridge took it
// first; the order is then not this bridge's to pack.
std::string MarkHeaderHandled(const std::string& sn);
std::string MarkDetailsHandled(const std::string& sn);

// The statements that read and mark many orders' details at once, for a batch of headers, so that
// a table the hospital has not indexed is read once per batch rather than once per order. `keys`
// are the batch's order numbers (link field "DNO") or header SNs ("BSN"); the conditions are the
// single order's detail query's.
// The second look's read in the DNO mode: the batch's pending detail rows as DetailBatchQuery
// finds them, and with them the pending headers under the same order numbers, whose SNs show an
// order under one of the numbers that came since the scan's header query.
std::string LookBatchQuery(const std::string& family, const std::string& machine, const std::vector<std::string>& dnos);
std::string DetailBatchQuery(const std::string& family, const std::string& linkField, const std::string& machine,
                             const std::vector<std::string>& keys);
// Marks exactly the detail rows that went into the order's bag (`detailSns`), and only while they
// still are the order's details: the rows it changes are counted against the bag's.
std::string MarkDetailsRead(const std::string& family, const std::string& linkField, const std::string& machine,
                            const std::string& dno, const std::string& sn, const std::vector<std::string>& detailSns);
// The header and the detail rows of one order's bag, by their SNs and kinds, whatever their state:
// read inside the order's transaction once they are marked, to see that they still hold the
// texts the bag was made of.
std::string BagRowsQuery(const std::string& family, const std::string& linkField, const std::string& machine,
                         const std::string& dno, const std::string& sn, const std::vector<std::string>& detailSns);
// This machine's pending details grouped by their link field (column LINK) with their number
// (column DETAILS): those whose order is no longer pending are drugs left behind.
std::string PendingDetailLinks(const std::string& family, const std::string& linkField, const std::string& machine);
// This machine's pending details of the given links, to say which they are.
std::string PendingDetailsOf(const std::string& family, const std::string& linkField, const std::string& machine,
                             const std::vector<std::string>& keys);

// `columns` of this machine's pending detail rows (as `d`) whose order has no pending header: the
// drugs left behind, as the log shows IT how to list them and the site check counts them.
std::string DetailsWithoutPendingOrder(const std::string& family, const std::string& linkField,
                                       const std::string& machine, const std::string& columns);
// The header of SN `sn` while it is still pending.
std::string PendingHeader(const std::string& sn);

// The headers (SN and DNO) under the given order numbers, whatever their state, family or
// machine: a detail row whose BSN is one of their SNs is that header's.
std::string HeadersOfOrderNumbers(const std::vector<std::string>& dnos);

// Every pending row of this family and machine, marked handled.
std::string ClearAllPending(const std::string& family, const std::string& machine);

// An SN that can be written bare into a statement: an integer a bigint key can hold, nothing
// else.
bool IsUsableSn(const std::string& sn);
