#pragma once

#include "data/ViewOptions.h"

#include <QDialog>

#include <memory>
#include <vector>

class RangeHistogram;

namespace Ui {
class ColorsDialog;
}

// The "Colours..." dialog: the colour map, its direction and the range of values it spans.
// Edits a copy; Ok and Apply hand it to the view options, which refuse unsound values (the
// dialog then says why and keeps the user's entries).
class ColorsDialog : public QDialog
{
    Q_OBJECT
public:
    // options: not owned, must outlive the dialog.
    explicit ColorsDialog(ViewOptions* options, QWidget* parent = nullptr);
    ~ColorsDialog() override;

    // What the controls say now.
    ViewOptions::Values values() const;
    void setValues(const ViewOptions::Values& values);
    // Applies the controls' values; false (with the reason shown) when they are refused.
    bool apply();

    // The colour column's values, for the histogram whose handles set a manual range.
    void setColumnValues(const std::vector<double>& values);
    RangeHistogram* histogram() const { return m_histogram; }

public slots:
    void accept() override;

private:
    void onRangeModeChanged(int mode);
    void onHistogramMoved(double low, double high);
    // The handles where the chosen range's ends lie among the column's values.
    void showRangeOnHistogram();

    std::unique_ptr<Ui::ColorsDialog> m_form;
    ViewOptions* m_options; // not owned
    // The range ends of each mode, so that switching between modes keeps what was typed.
    double m_percentLow = 1.0;
    double m_percentHigh = 99.0;
    double m_manualLow = 0.0;
    double m_manualHigh = 1.0;
    int m_shownMode = ViewOptions::FullRange;
    RangeHistogram* m_histogram;  // child
    std::vector<double> m_sorted; // the column's finite values, ascending
};
