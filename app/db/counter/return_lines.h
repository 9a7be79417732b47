// What each return line takes back, kept on this device in `return_lines`. The line itself is an
// ordinary line of `sales` with a negative qty (and so chains and syncs like any other); this
// table adds what the lines cannot carry: the sold line it takes back, the reason, whether the
// stock went back and who approved.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace kestrava::db {

class Connection;

struct ReturnLink {
    QString saleUuid;      // the return line
    QString originalUuid;  // the sold line it takes back
    std::optional<QString> originalGroupId;
    QString reason;
    bool restocked = false;
    QString approvedBy;  // '' when no approval was asked
    std::int64_t recordedAt = 0;
};

// A void the rules refuse: the message says why, in words for the person at the till.
class VoidRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs inside the caller's transaction.
void insertReturnLink(Connection& conn, const ReturnLink& link);
std::optional<ReturnLink> returnLinkOf(Connection& conn, const QString& saleUuid);
// How many items of each of these sold lines have come back so far, by the sold line's uuid
// (lines with none are absent).
QMap<QString, std::int64_t> returnedQuantities(Connection& conn, const QStringList& originalUuids);
// Throws VoidRefused for a return line and for a sold line that has returns.
void checkVoidAllowed(Connection& conn, const QString& saleUuid, std::int64_t qty);

}  // namespace kestrava::db
