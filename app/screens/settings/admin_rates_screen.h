#pragma once

#include "app/services/sync/sync_service.h"
#include "app/ui/screen.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace kestrava {

// The administrator's "Rates" tab: the rand and Zimbabwe Gold rates, and this device's end of
// sync (export the stock patch, import the till's sales and answer with an acknowledgement).
class AdminRatesScreen : public Screen {
    Q_OBJECT
public:
    explicit AdminRatesScreen(std::int64_t userId, QWidget* parent = nullptr);
    void loadData() override;

    bool isLoading() const { return loading_; }
    // The last load failed; the screen shows why and offers "Try again".
    bool loadFailed() const { return loadFailed_; }
    const QMap<QString, double>& rates() const { return rates_; }
    const QString& userName() const { return userName_; }

    // The actions behind the rows and buttons.
    void editRate(const QString& currency);
    void exportPatch();
    void importSales();

private:
    QWidget* buildBody();
    QWidget* buildLoadFailedPage();
    void refresh();

    std::int64_t userId_;
    bool loading_ = true;
    bool loadFailed_ = false;
    QMap<QString, double> rates_{{QStringLiteral("ZAR"), 0.0}, {QStringLiteral("ZiG"), 0.0}};
    QString userName_;

    QStackedWidget* stack_ = nullptr;
    QLabel* zarValue_ = nullptr;
    QLabel* zigValue_ = nullptr;
    QLabel* loadError_ = nullptr;
};

// "Set <code> Rate": the new rate (greater than zero), or none when cancelled. A rate far from
// `current` is asked about before the dialog closes with it.
std::optional<double> askRate(QWidget* parent, const QString& currency, double current);
// "Check the rate": the question of an unusual rate with "Save it" and "Correct it" (the
// default). True when the person chose to save it.
bool confirmUnusualRate(QWidget* parent, const QString& question);
// "Some sales need manual review", listing the skipped sales.
void showSalesReviewDialog(QWidget* parent, const SalesImportResult& result);

}  // namespace kestrava
