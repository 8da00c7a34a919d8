/*
 * Keeps the colour settings dialog in step with a ViewOptions object and with a histogram of the
 * colour column. The constructor loads the options' values through setValues. After that the range
 * mode combo box drives onRangeModeChanged, which switches the spin boxes between percent ends,
 * value ends or none and keeps each mode's ends in members. Spin box edits and histogram drags
 * meet in showRangeOnHistogram and onHistogramMoved, and a drag switches the dialog to a manual
 * range. apply and accept pass the collected values through ViewOptions::check before writing them
 * back, and Ok closes the dialog only when the check passes.
 */
#include "host/window/ColorsDialog.h"

#include "ui_ColorsDialog.h"

#include "data/ColorMap.h"
#include "host/window/RangeHistogram.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ColorsDialog::ColorsDialog(ViewOptions* options, QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::ColorsDialog>())
    , m_options(options)
    , m_histogram(new RangeHistogram(this))
{
    m_form->setupUi(this);
    m_histogram->setObjectName(QStringLiteral("histogram"));
    // Index 1 places the histogram right after the first item of the form's vertical layout.
    m_form->verticalLayout->insertWidget(1, m_histogram);
    connect(m_histogram, &RangeHistogram::rangeChanged, this, &ColorsDialog::onHistogramMoved);
    // Every spin box edit moves the histogram's handles; onHistogramMoved blocks these signals
    // while it writes dragged ends back.
    for (QDoubleSpinBox* box : {m_form->spinBox_low, m_form->spinBox_high})
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &ColorsDialog::showRangeOnHistogram);
    m_form->comboBox_colorMap->addItems(ColorMap::names());
    connect(m_form->comboBox_range, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ColorsDialog::onRangeModeChanged);
    connect(m_form->buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &ColorsDialog::apply);
    connect(m_form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // accepted goes to the overriding accept, so Ok closes the dialog only once apply succeeds,
    // while Apply leaves it open.
    connect(m_form->buttonBox, &QDialogButtonBox::accepted, this, &ColorsDialog::accept);
    // Runs last, after every connection is made, so the controls and the stored ends of each mode
    // start from the options.
    setValues(m_options->values());
}

ColorsDialog::~ColorsDialog() = default;

ViewOptions::Values ColorsDialog::values() const
{
    // Starts from the current options, so that those the dialog does not show stay as they are.
    ViewOptions::Values values = m_options->values();
    values.colorMap = m_form->comboBox_colorMap->currentText();
    values.reversed = m_form->checkBox_reversed->isChecked();
    // The combo box's item order must match the RangeMode values, because its index is cast
    // straight to the enum here and compared with it in the other methods.
    values.rangeMode = static_cast<ViewOptions::RangeMode>(m_form->comboBox_range->currentIndex());
    values.rangeLow = m_form->spinBox_low->value();
    values.rangeHigh = m_form->spinBox_high->value();
    if (values.rangeMode == ViewOptions::FullRange) {
        // Full range has no ends of its own: keep the percentiles for the next switch.
        values.rangeLow = m_percentLow;
        values.rangeHigh = m_percentHigh;
    }
    return values;
}

void ColorsDialog::setValues(const ViewOptions::Values& values)
{
    m_form->comboBox_colorMap->setCurrentText(values.colorMap);
    m_form->checkBox_reversed->setChecked(values.reversed);
    if (values.rangeMode == ViewOptions::Percentiles) {
        m_percentLow = values.rangeLow;
        m_percentHigh = values.rangeHigh;
    } else if (values.rangeMode == ViewOptions::ManualRange) {
        m_manualLow = values.rangeLow;
        m_manualHigh = values.rangeHigh;
    }
    // With -1, onRangeModeChanged saves the spin boxes into neither mode, so the ends just stored
    // are not overwritten by what the boxes held before.
    m_shownMode = -1; // nothing of the spin boxes to keep
    m_form->comboBox_range->setCurrentIndex(values.rangeMode);
    // Called directly as well, because setCurrentIndex emits nothing when the index is already the
    // one given.
    onRangeModeChanged(values.rangeMode);
}

void ColorsDialog::onRangeModeChanged(int mode)
{
    // Keep what was typed for the mode being left.
    if (m_shownMode == ViewOptions::Percentiles) {
        m_percentLow = m_form->spinBox_low->value();
        m_percentHigh = m_form->spinBox_high->value();
    } else if (m_shownMode == ViewOptions::ManualRange) {
        m_manualLow = m_form->spinBox_low->value();
        m_manualHigh = m_form->spinBox_high->value();
    }
    m_shownMode = mode;
    const bool percent = mode == ViewOptions::Percentiles;
    const bool ends = mode != ViewOptions::FullRange;
    m_form->spinBox_low->setEnabled(ends);
    m_form->spinBox_high->setEnabled(ends);
    // Percent ends are held to 0..100 and value ends to plus or minus 1e12. Full range also takes
    // the wider bounds, but both boxes are disabled.
    const double bound = percent ? 100.0 : 1e12;
    for (QDoubleSpinBox* box : {m_form->spinBox_low, m_form->spinBox_high}) {
        box->setRange(percent ? 0.0 : -bound, bound);
        box->setSuffix(percent ? QStringLiteral(" %") : QString());
    }
    // Full range leaves the boxes' values as they are; values() substitutes the stored percentiles
    // for them.
    if (percent) {
        m_form->spinBox_low->setValue(m_percentLow);
        m_form->spinBox_high->setValue(m_percentHigh);
    } else if (mode == ViewOptions::ManualRange) {
        m_form->spinBox_low->setValue(m_manualLow);
        m_form->spinBox_high->setValue(m_manualHigh);
    }
    m_form->label_problem->clear();
    showRangeOnHistogram();
}

void ColorsDialog::setColumnValues(const std::vector<double>& values)
{
    m_sorted.clear();
    // Non-finite values are dropped and the rest sorted, so percentiles can be read by rank and
    // full range by the first and last element.
    std::copy_if(values.begin(), values.end(), std::back_inserter(m_sorted), [](double v) { return std::isfinite(v); });
    std::sort(m_sorted.begin(), m_sorted.end());
    m_histogram->setValues(m_sorted);
    showRangeOnHistogram();
}

void ColorsDialog::showRangeOnHistogram()
{
    // Without column values there is nothing to place the handles on.
    if (m_sorted.empty())
        return;
    const double low = m_form->spinBox_low->value();
    const double high = m_form->spinBox_high->value();
    switch (m_form->comboBox_range->currentIndex()) {
    case ViewOptions::Percentiles: {
        // Nearest rank, as the colour model takes percentiles.
        const auto at = [this](double p) {
            // Example with 200 values: 1 % gives rank ceil(2) = 2 and index 1; 99 % gives rank 198
            // and index 197; 0 % gives rank 0, which is clamped to index 0; 100 % gives index 199.
            const double rank = std::ceil(p * static_cast<double>(m_sorted.size()) / 100.0);
            const std::size_t index = rank < 1.0 ? 0 : std::min(m_sorted.size() - 1, std::size_t(rank) - 1);
            return m_sorted[index];
        };
        m_histogram->setRange(at(low), at(high));
        break;
    }
    case ViewOptions::ManualRange:
        m_histogram->setRange(low, high);
        break;
    default:
        m_histogram->setRange(m_sorted.front(), m_sorted.back());
        break;
    }
}

void ColorsDialog::onHistogramMoved(double low, double high)
{
    // A dragged handle sets the ends by value.
    m_manualLow = low;
    m_manualHigh = high;
    // The manual ends are stored first, so the mode switch (which saves the percent boxes and then
    // loads the manual ends) shows the dragged values.
    if (m_form->comboBox_range->currentIndex() != ViewOptions::ManualRange) {
        m_form->comboBox_range->setCurrentIndex(ViewOptions::ManualRange);
    } else {
        // Blocked so that the boxes' valueChanged does not call showRangeOnHistogram back into the
        // histogram while it is being dragged.
        const QSignalBlocker blockLow(m_form->spinBox_low);
        const QSignalBlocker blockHigh(m_form->spinBox_high);
        m_form->spinBox_low->setValue(low);
        m_form->spinBox_high->setValue(high);
    }
}

bool ColorsDialog::apply()
{
    const ViewOptions::Values chosen = values();
    // An empty string from check means the values are accepted.
    const QString problem = ViewOptions::check(chosen);
    if (!problem.isEmpty()) {
        m_form->label_problem->setText(problem);
        return false;
    }
    m_form->label_problem->clear();
    m_options->setValues(chosen);
    return true;
}

void ColorsDialog::accept()
{
    if (apply())
        QDialog::accept();
}
