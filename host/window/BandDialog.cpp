/*
 * Dialog for choosing a spectral band and how it is measured. The constructor reads the dataset's
 * wavenumbers once to set the span label, the spin boxes' decimals, range and step, and a default
 * band. onChanged() runs after every edit: it asks BandColumn::select which columns fall in the
 * current band(), shows their count or the refusal, and enables OK only when there is at least one
 * column.
 */
#include "host/window/BandDialog.h"

#include "ui_BandDialog.h"

#include "data/CommonException.h"
#include "host/analysis/BandColumn.h"

#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The dataset's finite wavenumbers, ascending.
std::vector<double> wavenumbersOf(const Matrix& dataset)
{
    std::vector<double> wavenumbers;
    // A null dataset or one without columns has no leading row, so the list stays empty.
    const float* leading = dataset.isNull() || dataset.columns() == 0 ? nullptr : dataset.mapLeadingRow();
    if (!leading)
        return wavenumbers;
    for (quint64 k = 0; k < dataset.columns(); ++k) {
        if (std::isfinite(leading[k]))
            wavenumbers.push_back(double(leading[k]));
    }
    // Sorted, since the dataset's column order may run either way.
    std::sort(wavenumbers.begin(), wavenumbers.end());
    return wavenumbers;
}

} // namespace

BandDialog::BandDialog(const Matrix& dataset, QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::BandDialog>())
    , m_dataset(dataset)
{
    m_form->setupUi(this);
    // The item data carries Band::Method as an int; band() casts it back.
    m_form->comboBox_method->addItem(QStringLiteral("integral"), int(Band::Integral));
    m_form->comboBox_method->addItem(QStringLiteral("peak height"), int(Band::Peak));
    m_form->comboBox_method->addItem(QStringLiteral("position of the maximum"), int(Band::MaxPosition));

    const std::vector<double> wavenumbers = wavenumbersOf(dataset);
    double low = 0.0, high = 0.0;
    int decimals = 2;
    if (!wavenumbers.empty()) {
        low = wavenumbers.front();
        high = wavenumbers.back();
        // Enough decimals to tell neighbouring columns apart.
        double step = std::numeric_limits<double>::infinity();
        // Equal neighbours are skipped, so the smallest positive gap is the step.
        for (std::size_t i = 1; i < wavenumbers.size(); ++i) {
            if (wavenumbers[i] > wavenumbers[i - 1])
                step = std::min(step, wavenumbers[i] - wavenumbers[i - 1]);
        }
        // Example: a step of 0.5 gives log10 -0.30, floor -1, so 2 decimals; a step of 4 gives 1
        // decimal, and 20 gives 0. A single column leaves the step infinite and keeps the default
        // of 2.
        if (std::isfinite(step))
            decimals = std::clamp(1 - int(std::floor(std::log10(step))), 0, 6);
        m_form->label_span->setText(QStringLiteral("%1 spectral columns from %2 to %3")
                                        .arg(wavenumbers.size())
                                        .arg(low, 0, 'f', decimals)
                                        .arg(high, 0, 'f', decimals));
    } else {
        m_form->label_span->setText(QStringLiteral("The dataset has no spectral columns."));
    }
    // The spin boxes round to their decimals: the range is widened to them, never cut.
    const double unit = std::pow(10.0, decimals);
    // Example: with 2 decimals, 399.987 widens down to 399.98 and 4000.001 up to 4000.01.
    low = std::floor(low * unit) / unit;
    high = std::ceil(high * unit) / unit;
    for (QDoubleSpinBox* box : {m_form->spinBox_from, m_form->spinBox_to}) {
        box->setDecimals(decimals);
        box->setRange(low, high);
        // A hundredth of the range, but never less than one unit of the last decimal shown.
        box->setSingleStep(std::max((high - low) / 100.0, std::pow(10.0, -decimals)));
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &BandDialog::onChanged);
    }
    // The default band is the middle tenth of the range, for example 2020 to 2380 for a range of
    // 400 to 4000.
    const double middle = (low + high) / 2.0;
    m_form->spinBox_from->setValue(middle - (high - low) / 20.0);
    m_form->spinBox_to->setValue(middle + (high - low) / 20.0);
    connect(m_form->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Called once here so the label and the OK button match the default band.
    onChanged();
}

BandDialog::~BandDialog() = default;

void BandDialog::setBand(const Band& band)
{
    // The spin boxes bring the ends within the dataset's range.
    m_form->spinBox_from->setValue(band.low());
    m_form->spinBox_to->setValue(band.high());
    m_form->comboBox_method->setCurrentIndex(m_form->comboBox_method->findData(int(band.method())));
    onChanged();
}

Band BandDialog::band() const
{
    return Band(m_form->spinBox_from->value(), m_form->spinBox_to->value(),
                static_cast<Band::Method>(m_form->comboBox_method->currentData().toInt()));
}

void BandDialog::onChanged()
{
    QString text;
    // Reset before the try, so a refused band leaves the count at 0 and OK disabled.
    m_columnsInBand = 0;
    try {
        // This is the same selection that BandColouring::start() makes, so a band accepted here is
        // one that start() accepts.
        m_columnsInBand = int(BandColumn::select(m_dataset, band()).columns.size());
        text = m_columnsInBand == 1 ? QStringLiteral("1 spectral column lies in the band.")
                                    : QStringLiteral("%1 spectral columns lie in the band.").arg(m_columnsInBand);
    } catch (const CommonException& e) {
        // What colouring by this band would be refused with.
        text = e.message();
        // The message is written to follow a prefix, so it is capitalised and ended with a full
        // stop to stand alone in the label.
        text[0] = text.at(0).toUpper();
        text += QLatin1Char('.');
    }
    m_form->label_columns->setText(text);
    m_form->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(m_columnsInBand > 0);
}
