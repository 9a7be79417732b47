#pragma once

#include "app/models/product.h"
#include "app/services/printing/receipt_service.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;
class QPaintDevice;

// In its own namespace: kestrava::PrintService is the platform's print dialog interface.
namespace kestrava::printing {

// Prints a completed sale's receipt on 58 or 80 mm receipt paper and keeps the paper width.
class PrintService {
public:
    static constexpr double kPointsPerMm = 72.0 / 25.4;
    static constexpr double kMarginMm = 4.0;
    static constexpr int kDefaultPaperWidthMm = 58;

    // The stored width ("receipt_paper_width_mm"), 58 when unset or no preferences are registered.
    static int getPaperWidthMm();
    static void setPaperWidthMm(int mm);

    // The receipt date: 2025-03-07 09:05 (local time, no seconds).
    static QString formatDate(const QDateTime& dateTime);

    // Lays the receipt out as one page as wide as the paper and as long as its content, and
    // hands it to the platform's print dialog. True only when printing was confirmed; false when
    // cancelled, failed or no print service is registered.
    static bool printReceiptWindows(const BusinessSettings& settings,
                                    std::optional<double> cashTendered, std::int64_t cashierId,
                                    const QString& cashierName, const QString& currency,
                                    const QString& paymentDetail, double total,
                                    const QList<CartItem>& items, int paperWidthMm,
                                    const QString& paymentMethod, const QDateTime& saleTime);
    static bool printReceipt(const BusinessSettings& settings, const ReceiptInputs& in,
                             int paperWidthMm);

    // The same page as a PDF document (one page, paperWidthMm wide).
    static QByteArray buildReceiptPdf(const BusinessSettings& settings, const ReceiptInputs& in,
                                      int paperWidthMm);
    // The page's size in millimetres: the paper width by the content's length plus margins.
    static QSizeF receiptPageMm(const BusinessSettings& settings, const ReceiptInputs& in,
                                int paperWidthMm);
    // Draws the page with its top-left corner at the painter's origin, in the painter
    // device's own units (whatever its resolution), for a page pageWidthMm wide.
    static void paintReceipt(QPainter& painter, const BusinessSettings& settings,
                             const ReceiptInputs& in, double pageWidthMm);

    // Any other slip for the receipt printer (the cash-up), in the receipt's fonts and width.
    struct SlipLine {
        QString text;
        double pointSize = 9;
        bool bold = false;
        bool centred = false;
        bool rule = false;  // a divider instead of text
    };
    static bool printSlip(const QList<SlipLine>& lines, int paperWidthMm, const QString& jobName);
    static QByteArray buildSlipPdf(const QList<SlipLine>& lines, int paperWidthMm);
};

}  // namespace kestrava::printing
