#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace kestrava {

// What the limit dialog gave: a new limit in USD, or none for no limit at all.
struct CreditLimitAnswer {
    std::optional<double> limitUsd;
};

// "Credit limit for NAME": an amount in US dollars, empty for no limit. Nothing when cancelled.
std::optional<CreditLimitAnswer> askCreditLimit(QWidget* parent, const QString& customerName,
                                                std::optional<double> current);

// "Limit $50.00", "No credit limit".
QString creditLimitText(std::optional<double> limitUsd);

}  // namespace kestrava
