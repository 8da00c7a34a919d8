#pragma once

#include "data/Matrix.h"
#include "host/analysis/Band.h"

#include <QDialog>

#include <memory>

namespace Ui {
class BandDialog;
}

// The "Colour by band" dialog: a band of wavenumbers, bounded by the dataset's spectral columns,
// and what to compute inside it. It says how many spectral columns the band holds, and Ok stays
// off while it holds none.
class BandDialog : public QDialog
{
    Q_OBJECT
public:
    // Starts with the middle tenth of the dataset's wavenumbers.
    explicit BandDialog(const Matrix& dataset, QWidget* parent = nullptr);
    ~BandDialog() override;

    // Shows `band`, its ends brought within the dataset's wavenumbers.
    void setBand(const Band& band);
    Band band() const;
    // The spectral columns inside the band shown now.
    int columnsInBand() const { return m_columnsInBand; }

private:
    void onChanged();

    std::unique_ptr<Ui::BandDialog> m_form;
    Matrix m_dataset;
    int m_columnsInBand = 0;
};
