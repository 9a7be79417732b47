#pragma once

#include "app/models/product.h"
#include "app/services/printing/receipt_service.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrava {

// The receipt as a narrow PNG picture shaped like a till slip, for sharing with the customer.
class ReceiptImageService {
public:
    static constexpr int kWidth = 384;
    static constexpr int kPadding = 18;  // left, right, top and bottom
    static constexpr int kColumnWidth = kWidth - 2 * kPadding;
    static constexpr int kLogoGap = 10;
    static constexpr int kRuleHeight = 12;
    static constexpr int kRuleOffset = 5;

    static QByteArray buildReceiptImage(const BusinessSettings& settings,
                                        std::optional<double> cashTendered,
                                        std::int64_t cashierId, const QString& cashierName,
                                        const QString& currency, const QString& paymentDetail,
                                        double total, const QList<CartItem>& items,
                                        const QString& paymentMethod, const QDateTime& saleTime);
    // Throws std::runtime_error when the picture cannot be encoded.
    static QByteArray buildReceiptImage(const BusinessSettings& settings, const ReceiptInputs& in);

    // Writes the picture to the temporary folder as receipt_<milliseconds>.png (a new name
    // each time) and hands it to the platform's share service. Returns the file's path. Throws
    // std::runtime_error, saying what failed, for an empty picture, no folder or share service,
    // a file that could not be written, or a share service that refused it.
    static QString shareReceiptImage(const QByteArray& png);
};

}  // namespace kestrava
