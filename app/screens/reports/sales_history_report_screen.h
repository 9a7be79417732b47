#pragma once

#include "app/ui/screen.h"

#include <QDate>

class QLabel;
class QPushButton;

namespace kestrava {

class ChipButton;

// "Sales History PDF": a detailed record of one day, or a day-by-day summary of one week.
class SalesHistoryReportScreen : public Screen {
    Q_OBJECT
  public:
    enum class HistoryMode { day, week };

    explicit SalesHistoryReportScreen(QWidget* parent = nullptr);

    void setMode(HistoryMode mode);
    void setChosenDate(const QDate& date);
    void pickDate();
    void generatePdf();

    HistoryMode mode() const { return mode_; }
    QDate chosenDate() const { return chosen_; }
    bool isGenerating() const { return generating_; }
    // The box's text: the day, or the week's Monday "  to  " its Sunday.
    QString dateText() const;

  private:
    void refresh();
    void setGenerating(bool generating);

    HistoryMode mode_ = HistoryMode::day;
    QDate chosen_;
    bool generating_ = false;

    ChipButton* dayChip_ = nullptr;
    ChipButton* weekChip_ = nullptr;
    QLabel* dateLabel_ = nullptr;
    QPushButton* dateBox_ = nullptr;
    QPushButton* generate_ = nullptr;
};

// The date picker: a day from 1 January 2020 to `last`, or none when cancelled.
std::optional<QDate> askHistoryDate(QWidget* parent, const QDate& initial, const QDate& last);

}  // namespace kestrava
