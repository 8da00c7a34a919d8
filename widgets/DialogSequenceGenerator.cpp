/*
 * Builds a list of numbers in a form, either from a stepped numeric generator or from
 * comma-separated typed entries, with sequence and member repeats applied on top. Each form slot
 * stores its widget's new value in a field or a generator and calls refresh(). refresh() sets up
 * the widgets for the current mode, then either writes the numeric preview or re-parses the typed
 * text. Both paths end in showResult(), which updates the labels and the OK button.
 * generationProblem() and problem() are the test that showResult(), values() and cells() all rely
 * on, so what the form shows and what the caller receives agree.
 */
#include "widgets/DialogSequenceGenerator.h"

#include "ui_DialogSequenceGenerator.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

DialogSequenceGenerator::DialogSequenceGenerator(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::DialogSequenceGenerator>())
{
    // The form's slots connect by name at the end of setupUi, after its initial values are set,
    // so the fields are read from the widgets once here.
    m_ui->setupUi(this);
    // These fields are cached copies of the widget values; the count and value methods read the
    // fields, not the widgets, so every later change has to update them too.
    m_sequenceCount = m_ui->sequenceBox->value();
    m_memberCount = m_ui->memberBox->value();
    m_numericGenerator.setStart(m_ui->startSpinBox->value());
    m_numericGenerator.setEnd(m_ui->endSpinBox->value());
    // The step is kept apart from the generator and handed to it only in refresh(), just before
    // the count is taken.
    m_step = m_ui->stepSpinBox->value();
    // Sets the enabled state and the labels for whichever mode the form starts in.
    refresh();
}

DialogSequenceGenerator::~DialogSequenceGenerator() = default;

bool DialogSequenceGenerator::isNumeric() const
{
    return m_ui->buttonNumeric->isChecked();
}

void DialogSequenceGenerator::refresh()
{
    const bool numeric = isNumeric();
    // Only buttonNumeric decides the mode; buttonUser is set to match it here.
    m_ui->buttonUser->setChecked(!numeric);
    // The text field is editable only for typed entries; in numeric mode it only shows the
    // preview.
    m_ui->previewField->setEnabled(!numeric);
    m_ui->startSpinBox->setEnabled(numeric);
    m_ui->stepSpinBox->setEnabled(numeric);
    m_ui->endSpinBox->setEnabled(numeric);

    if (!numeric) {
        m_ui->captionLabel->setText(tr("Sequence"));
        // Typed mode re-parses the field so that repeats that have just changed take effect;
        // parse() calls showResult() itself.
        parse();
        return;
    }

    m_ui->captionLabel->setText(tr("Preview"));
    m_numericGenerator.setStep(m_step);
    const qint64 count = m_numericGenerator.count();
    // A run of up to maximumPreviewCount values is written out: 90000 values are shown, while
    // 90001 raise the error and leave the earlier preview text in place.
    if (count < maximumPreviewCount + 1) {
        QString text;
        for (qint64 i = 0; i < count; ++i) {
            if (i > 0)
                text += QStringLiteral(" , ");
            // 'g' with precision 6 rounds to six significant digits, so 1.23456789 shows as
            // 1.23457; values() keeps the full double.
            text += QString::number(m_numericGenerator.value(i), 'g', 6);
        }
        m_ui->previewField->setPlainText(text);
    } else {
        // This box appears on every refresh while the run stays too long, including after each
        // change to a repeat box.
        QMessageBox::critical(this, tr("Too many values to generate!"),
                              tr("Please lower one of the generator parameters!"), QMessageBox::Ok);
    }
    // Reached after either the preview or the error, so the labels and OK follow the settings in
    // both cases.
    showResult();
}

// Setting the preview text in numeric mode also fires on_previewField_textChanged, so this runs
// then too and refills the user generator from the preview, which the numeric path does not read.
void DialogSequenceGenerator::parse()
{
    const QString text = m_ui->previewField->toPlainText();
    QStringList entries;
    // An empty field is no values rather than one empty value.
    if (!text.trimmed().isEmpty()) {
        // KeepEmptyParts keeps blank entries between commas, so "1,,3" gives three entries with an
        // empty middle one, which cells() turns into an invalid cell.
        entries = text.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
        for (QString& entry : entries)
            entry = entry.trimmed();
    }
    m_userGenerator.setEntries(entries);
    // The user generator applies the repeats itself, so its count already includes them.
    m_userGenerator.setRepeats({m_sequenceCount, m_memberCount});
    m_ui->countLabel->setText(tr("This will generate %1 values.").arg(m_userGenerator.count()));
    showResult();
}

QString DialogSequenceGenerator::generationProblem() const
{
    if (isNumeric()) {
        // The checks run from cause to size: a generator problem first, then a single run over
        // maximumPreviewCount, then the total with repeats against maximumGeneratedCount, which
        // applies in both modes.
        switch (m_numericGenerator.problem()) {
        case SequenceGeneratorStepped::Problem::ZeroStep:
            return tr("No values: the step is zero.");
        case SequenceGeneratorStepped::Problem::NotFinite:
            return tr("No values: start, step and end must be finite numbers.");
        case SequenceGeneratorStepped::Problem::WrongDirection:
            return tr("No values: the step points away from the end.");
        case SequenceGeneratorStepped::Problem::None:
            break;
        }
        // This is the same limit refresh() uses to refuse the preview, so a refused preview always
        // shows up here as a problem and disables OK.
        if (m_numericGenerator.count() > maximumPreviewCount)
            return tr("Too many values to generate: more than %1 before repeating.").arg(maximumPreviewCount);
    } else if (m_userGenerator.entries().isEmpty()) {
        return tr("No values: type them separated by commas.");
    }
    // For example, 1000 values with sequence count 1000 and member count 200 make 200,000,000,
    // which is over 100,000,000.
    if (generatedCount() > maximumGeneratedCount)
        return tr("Too many values to generate: more than %1 in all.").arg(maximumGeneratedCount);
    return QString();
}

qint64 DialogSequenceGenerator::generatedCount() const
{
    if (isNumeric()) {
        // SequenceGeneratorStepped::count() is 0 for a sequence with a problem.
        return SequenceRepeats{m_sequenceCount, m_memberCount}.total(m_numericGenerator.count());
    }
    return m_userGenerator.count();
}

QString DialogSequenceGenerator::problem() const
{
    const QString generation = generationProblem();
    if (!generation.isEmpty())
        return generation;
    // A required length is checked only once generation succeeds; for example, a requirement of
    // 100 with 50 values and sequence count 2 gives 100 and passes.
    if (m_requiredCount > 0 && generatedCount() != m_requiredCount)
        return tr("This makes %1 values, but %2 are needed: change the repeats or the sequence.")
            .arg(generatedCount())
            .arg(m_requiredCount);
    return QString();
}

void DialogSequenceGenerator::showResult()
{
    const QString generation = generationProblem();
    // In numeric mode the preview may hold an earlier run (too many values) or nothing (a step
    // with a problem), so the count comes from the settings, not from the parsed preview.
    if (!generation.isEmpty())
        m_ui->countLabel->setText(generation);
    else
        m_ui->countLabel->setText(tr("This will generate %1 values.").arg(generatedCount()));

    // The length line shows the match or the mismatch only when a length is required and
    // generation has no problem; otherwise countLabel already carries the message.
    if (m_requiredCount > 0 && generation.isEmpty())
        m_ui->lengthLabel->setText(generatedCount() == m_requiredCount
                                       ? tr("This matches the %1 values needed.").arg(m_requiredCount)
                                       : problem());
    else
        m_ui->lengthLabel->clear();
    m_ui->lengthLabel->setVisible(!m_ui->lengthLabel->text().isEmpty());

    // OK is enabled on the same empty problem() that values() checks before it builds its result.
    if (QPushButton* ok = m_ui->buttonBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(problem().isEmpty());
}

QVector<double> DialogSequenceGenerator::values() const
{
    QVector<double> result;
    if (!problem().isEmpty())
        return result;
    const qint64 count = generatedCount();
    // The cast stays within int because generationProblem() caps the count at
    // maximumGeneratedCount.
    result.reserve(static_cast<int>(count));
    if (isNumeric()) {
        const SequenceRepeats repeats{m_sequenceCount, m_memberCount};
        // The repeated result is not stored; baseIndex maps each of its positions to an index of
        // the single base run, and that value is recomputed.
        const qint64 base = m_numericGenerator.count();
        for (qint64 i = 0; i < count; ++i)
            result.append(m_numericGenerator.value(repeats.baseIndex(i, base)));
    } else {
        for (qint64 i = 0; i < count; ++i)
            result.append(m_userGenerator.value(i));
    }
    return result;
}

QVector<QVariant> DialogSequenceGenerator::cells() const
{
    QVector<QVariant> result;
    // The numeric path reuses values(), which already returns nothing while problem() is not
    // empty.
    if (isNumeric()) {
        const QVector<double> numbers = values();
        result.reserve(numbers.size());
        for (double value : numbers)
            result.append(value);
        return result;
    }
    if (!problem().isEmpty())
        return result;
    const qint64 count = generatedCount();
    result.reserve(static_cast<int>(count));
    for (qint64 i = 0; i < count; ++i) {
        const QString entry = m_userGenerator.entry(i);
        bool number = false;
        const double value = entry.toDouble(&number);
        if (number)
            result.append(value);
        else if (entry.isEmpty())
            result.append(QVariant());
        else
            result.append(entry);
    }
    return result;
}

void DialogSequenceGenerator::setNumericSequence(double start, double step, double end)
{
    {
        // One refresh for the three values: a half-set sequence may be far too long to preview.
        const QSignalBlocker blockStart(m_ui->startSpinBox);
        const QSignalBlocker blockStep(m_ui->stepSpinBox);
        const QSignalBlocker blockEnd(m_ui->endSpinBox);
        // setValue clamps to each spin box's range, and the fields below are read back from the
        // widgets so that they hold the clamped values.
        m_ui->startSpinBox->setValue(start);
        m_ui->stepSpinBox->setValue(step);
        m_ui->endSpinBox->setValue(end);
    }
    // setChecked emits no clicked signal, so the mode slot does not run; the refresh below covers
    // the mode change.
    m_ui->buttonNumeric->setChecked(true);
    m_numericGenerator.setStart(m_ui->startSpinBox->value());
    m_step = m_ui->stepSpinBox->value();
    m_numericGenerator.setEnd(m_ui->endSpinBox->value());
    refresh();
}

void DialogSequenceGenerator::setUserSequence(const QString& text)
{
    // The refresh comes first; setting the text then fires textChanged, and parse() counts the new
    // entries.
    m_ui->buttonUser->setChecked(true);
    refresh();
    m_ui->previewField->setPlainText(text);
}

void DialogSequenceGenerator::setRepeats(qint64 sequenceCount, qint64 memberCount)
{
    {
        const QSignalBlocker blockSequence(m_ui->sequenceBox);
        const QSignalBlocker blockMember(m_ui->memberBox);
        // The value is bounded to 1 through the box maximum before the narrowing cast, so 0
        // becomes 1 and a value beyond int range becomes the maximum.
        m_ui->sequenceBox->setValue(static_cast<int>(qBound<qint64>(1, sequenceCount, m_ui->sequenceBox->maximum())));
        m_ui->memberBox->setValue(static_cast<int>(qBound<qint64>(1, memberCount, m_ui->memberBox->maximum())));
    }
    m_sequenceCount = m_ui->sequenceBox->value();
    m_memberCount = m_ui->memberBox->value();
    refresh();
}

void DialogSequenceGenerator::setRequiredCount(qint64 count)
{
    // A negative count becomes 0, meaning any length; only showResult() is needed because the
    // generators do not change.
    m_requiredCount = qMax<qint64>(0, count);
    showResult();
}

void DialogSequenceGenerator::on_sequenceBox_valueChanged(int value)
{
    m_sequenceCount = value;
    refresh();
}

void DialogSequenceGenerator::on_memberBox_valueChanged(int value)
{
    m_memberCount = value;
    refresh();
}

void DialogSequenceGenerator::on_startSpinBox_valueChanged(double value)
{
    m_numericGenerator.setStart(value);
    refresh();
}

void DialogSequenceGenerator::on_stepSpinBox_valueChanged(double value)
{
    m_step = value;
    refresh();
}

void DialogSequenceGenerator::on_endSpinBox_valueChanged(double value)
{
    m_numericGenerator.setEnd(value);
    refresh();
}

// Runs on the user's edits and also on the preview text that refresh() writes in numeric mode.
void DialogSequenceGenerator::on_previewField_textChanged()
{
    parse();
}

// Either mode button re-reads the mode from buttonNumeric in refresh().
void DialogSequenceGenerator::on_buttonNumeric_clicked()
{
    refresh();
}

void DialogSequenceGenerator::on_buttonUser_clicked()
{
    refresh();
}
