#pragma once

#include "data/PlatformExport.h"

#include "charts/SequenceGeneratorStepped.h"
#include "charts/SequenceGeneratorUserValues.h"

#include <QDialog>
#include <QVariant>
#include <QVector>

#include <memory>

namespace Ui {
class DialogSequenceGenerator;
}

// Makes a list of numbers: an evenly stepped sequence (start, step, end) or values typed as a
// comma-separated list. Each value is repeated `member count` times in a row and the whole run
// `sequence count` times (SequenceRepeats). A caller that needs a given length (a dataset's row
// count) states it with setRequiredCount(); OK is then enabled only for a result of that length.
class PLATFORM_EXPORT DialogSequenceGenerator : public QDialog
{
    Q_OBJECT
public:
    explicit DialogSequenceGenerator(QWidget* parent = nullptr);
    ~DialogSequenceGenerator() override;

    // One run of a numeric sequence is previewed only up to this many values; more are refused.
    static constexpr qint64 maximumPreviewCount = 90000;
    // The most values a result may have in all (repeats included): 800 MB of doubles.
    static constexpr qint64 maximumGeneratedCount = 100000000;

    // Presets for a caller; they fill the form as a user would and refresh once.
    void setNumericSequence(double start, double step, double end);
    void setUserSequence(const QString& text);
    void setRepeats(qint64 sequenceCount, qint64 memberCount);

    // The length the result must have; 0 accepts any length.
    void setRequiredCount(qint64 count);
    qint64 requiredCount() const { return m_requiredCount; }

    // How many values the settings make, repeats included; 0 when they make none.
    qint64 generatedCount() const;
    // Why there is no usable result (no values, too many, or not the required length); empty
    // when values() has the result.
    QString problem() const;
    // The result; empty while problem() is not empty. Numeric sequences keep full precision
    // (the preview rounds to six digits); a typed entry that is not a number gives NaN.
    QVector<double> values() const;
    // The result as metadata cells: numbers as doubles, other typed entries as their text and
    // empty entries as invalid (empty) cells.
    QVector<QVariant> cells() const;

public slots:
    void refresh();
    void parse();

private slots:
    void on_sequenceBox_valueChanged(int value);
    void on_memberBox_valueChanged(int value);
    void on_startSpinBox_valueChanged(double value);
    void on_stepSpinBox_valueChanged(double value);
    void on_endSpinBox_valueChanged(double value);
    void on_previewField_textChanged();
    void on_buttonNumeric_clicked();
    void on_buttonUser_clicked();

private:
    bool isNumeric() const;
    // Why the settings make no values, empty when they make some.
    QString generationProblem() const;
    // Shows the count, the required length and the state of OK.
    void showResult();

    std::unique_ptr<Ui::DialogSequenceGenerator> m_ui;
    SequenceGeneratorUserValues m_userGenerator;
    qint64 m_sequenceCount = 1;
    qint64 m_memberCount = 1;
    SequenceGeneratorStepped m_numericGenerator;
    double m_step = 1.0;
    qint64 m_requiredCount = 0;
};
