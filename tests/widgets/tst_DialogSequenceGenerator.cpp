// The sequence generator dialog: numeric and typed sequences, the preview limit, steps that make
// no values, repeats, the required length, and the X and Y columns of a raster-ordered dataset.

#include "charts/PlotMap.h"
#include "data/Map2DInteger.h"
#include "tests/support/MessageCatcher.h"
#include "tests/support/TestDatasets.h"
#include "widgets/DialogSequenceGenerator.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// Builds the exact count label the dialog shows for a successful sequence. The tests compare whole
// labels against it, so a wording change in the dialog has to be made here too.
QString countText(qint64 count)
{
    return QStringLiteral("This will generate %1 values.").arg(count);
}

} // namespace

// Every test function and every data row gets a new dialog from init and loses it in cleanup, so
// repeats, required counts and mode changes never carry over from one row to the next.
class tst_DialogSequenceGenerator : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DialogSequenceGenerator> m_dialog;

    // Looks a form child up by its object name. A missing name stops the whole run with qFatal, so
    // a widget renamed in the form fails loudly here instead of failing later on a null pointer.
    template <typename T>
    T* widget(const char* name) const
    {
        T* found = m_dialog->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("the form has no %s", name);
        return found;
    }
    QString preview() const { return widget<QPlainTextEdit>("previewField")->toPlainText(); }
    QString countLabel() const { return widget<QLabel>("countLabel")->text(); }
    // OK is the only button the tests read; it is enabled only while the dialog has values it
    // would accept.
    bool okEnabled() const { return widget<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled(); }

private slots:
    void init() { m_dialog = std::make_unique<DialogSequenceGenerator>(); }
    void cleanup() { m_dialog.reset(); }

    // Collects only the slots the dialog class itself declares, because methodOffset skips
    // everything inherited from the dialog's base classes. The on_<widget>_<signal> slots are
    // connected by name, so renaming a widget or a slot silently breaks its connection; this list
    // catches that, and it also fixes their order.
    void slotsInDeclaredOrder()
    {
        const QMetaObject& meta = DialogSequenceGenerator::staticMetaObject;
        QStringList slotNames;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Slot)
                slotNames << QString::fromLatin1(meta.method(i).methodSignature());
        QCOMPARE(slotNames, (QStringList{"refresh()", "parse()", "on_sequenceBox_valueChanged(int)",
                                         "on_memberBox_valueChanged(int)", "on_startSpinBox_valueChanged(double)",
                                         "on_stepSpinBox_valueChanged(double)", "on_endSpinBox_valueChanged(double)",
                                         "on_previewField_textChanged()", "on_buttonNumeric_clicked()",
                                         "on_buttonUser_clicked()"}));
    }

    // The spin boxes reach the generator through the form's connections by name.
    void spinBoxesDriveThePreview()
    {
        // The dialog starts as 0 to 9 in steps of 1, which is 10 values.
        QCOMPARE(preview(), QStringLiteral("0 , 1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 , 9"));
        QCOMPARE(countLabel(), countText(10));
        // Each setValue regenerates through the by-name slots: end 4 gives 0..4, step 2 gives 0,
        // 2, 4, and start -2 gives -2, 0, 2, 4, which is 4 values.
        widget<QDoubleSpinBox>("endSpinBox")->setValue(4);
        widget<QDoubleSpinBox>("stepSpinBox")->setValue(2);
        widget<QDoubleSpinBox>("startSpinBox")->setValue(-2);
        QCOMPARE(preview(), QStringLiteral("-2 , 0 , 2 , 4"));
        QCOMPARE(countLabel(), countText(4));
        // The repeats multiply the count without touching the preview: 4 values × 3 sequence
        // repeats × 2 member repeats = 24.
        widget<QSpinBox>("sequenceBox")->setValue(3);
        widget<QSpinBox>("memberBox")->setValue(2);
        QCOMPARE(countLabel(), countText(24));
        QCOMPARE(m_dialog->values().size(), 24);
    }

    // Each row gives start, step, end, the preview text and the exact values. In the first row 0.1
    // * 3 lands just above 0.3 and still counts as reaching the end. In the second row 10 is never
    // hit, so the sequence stops at 9, the last value not past the end.
    void numeric_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QVector<double>>("values");
        QTest::newRow("end reached within rounding")
            << 0.0 << 0.1 << 0.3 << "0 , 0.1 , 0.2 , 0.3" << QVector<double>{0.0, 0.1, 0.2, 0.1 * 3};
        QTest::newRow("end between two steps") << 0.0 << 3.0 << 10.0 << "0 , 3 , 6 , 9" << QVector<double>{0, 3, 6, 9};
        // A negative step counts down towards a lower end.
        QTest::newRow("descending") << 5.0 << -2.0 << 1.0 << "5 , 3 , 1" << QVector<double>{5, 3, 1};
        QTest::newRow("start equals end") << 7.0 << 1.0 << 7.0 << "7" << QVector<double>{7};
        // The preview shows six significant digits; the values keep all of them.
        QTest::newRow("preview rounds, values do not")
            << 1234567.0 << 1.0 << 1234568.0 << "1.23457e+06 , 1.23457e+06" << QVector<double>{1234567, 1234568};
    }

    // setNumericSequence drives the generator directly, without going through the spin boxes, and
    // every row here is expected to leave OK enabled.
    void numeric()
    {
        QFETCH(double, start);
        QFETCH(double, step);
        QFETCH(double, end);
        QFETCH(QString, preview);
        QFETCH(QVector<double>, values);
        m_dialog->setNumericSequence(start, step, end);
        QCOMPARE(this->preview(), preview);
        QCOMPARE(countLabel(), countText(values.size()));
        QCOMPARE(m_dialog->values(), values);
        QVERIFY(okEnabled());
    }

    // Allows 90000 values, 0..89999, and refuses 90001 with a message box. The refused rows must
    // also leave the previous preview in place.
    void previewLimit_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("end");
        QTest::addColumn<bool>("previewed");
        QTest::newRow("90000 values") << 0.0 << 1.0 << 89999.0 << true;
        QTest::newRow("90001 values") << 0.0 << 1.0 << 90000.0 << false;
        // About 2e15 values: refused from the count alone, without generating any.
        QTest::newRow("tiny step over a wide range") << -1e9 << 1e-6 << 1e9 << false;
    }

    void previewLimit()
    {
        QFETCH(double, start);
        QFETCH(double, step);
        QFETCH(double, end);
        QFETCH(bool, previewed);
        // Kept so the refused rows can show that the preview did not change.
        const QString before = preview();
        MessageCatcher catcher;
        m_dialog->setNumericSequence(start, step, end);
        if (previewed) {
            QVERIFY(catcher.titles.isEmpty());
            QVERIFY(preview().endsWith(QStringLiteral(" , 89999")));
            QCOMPARE(countLabel(), countText(90000));
            // The previewed row also yields all 90000 values, not a truncated list.
            QCOMPARE(m_dialog->values().size(), 90000);
        } else {
            // A refusal shows exactly one message box, blanks the values and disables OK, while
            // the count label states the reason.
            QCOMPARE(catcher.titles, QStringList{"Too many values to generate!"});
            QCOMPARE(catcher.texts, QStringList{"Please lower one of the generator parameters!"});
            QCOMPARE(preview(), before);
            QVERIFY(countLabel().startsWith(QStringLiteral("Too many values to generate")));
            QVERIFY(m_dialog->values().isEmpty());
            QVERIFY(!okEnabled());
        }
    }

    // Zero step gives no values even when start equals end, unlike the one-value row with step 1
    // in numeric_data. A step that points away from the end also gives nothing.
    void stepsThatMakeNoValues_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("reason");
        QTest::newRow("zero step") << 0.0 << 0.0 << 10.0 << "No values: the step is zero.";
        QTest::newRow("zero step, start equals end") << 3.0 << 0.0 << 3.0 << "No values: the step is zero.";
        QTest::newRow("step away from the end")
            << 0.0 << -1.0 << 10.0 << "No values: the step points away from the end.";
    }

    void stepsThatMakeNoValues()
    {
        QFETCH(double, start);
        QFETCH(double, step);
        QFETCH(double, end);
        QFETCH(QString, reason);
        MessageCatcher catcher;
        m_dialog->setNumericSequence(start, step, end);
        // These cases raise no message box. The reason appears in the count label and in problem()
        // instead, with an empty preview.
        QVERIFY(catcher.titles.isEmpty());
        QCOMPARE(countLabel(), reason);
        QCOMPARE(preview(), QString());
        QCOMPARE(m_dialog->generatedCount(), 0);
        QCOMPARE(m_dialog->problem(), reason);
        QVERIFY(m_dialog->values().isEmpty());
        QVERIFY(!okEnabled());
    }

    // Ends and steps the spin boxes cannot hold, through the generator itself.
    void steppedGeneratorBounds()
    {
        // Constructs the stepped generator with values the spin boxes cannot hold. An infinite end
        // is reported as NotFinite, and a NaN step also gives zero values. A range of 2e300 with a
        // step of 1e-300 has far more steps than qint64 can count: the count is capped at the
        // qint64 maximum instead of overflowing, and it is not flagged as a problem.
        const double inf = std::numeric_limits<double>::infinity();
        SequenceGeneratorStepped notFinite(0, 1, inf);
        QCOMPARE(notFinite.problem(), SequenceGeneratorStepped::Problem::NotFinite);
        QCOMPARE(notFinite.count(), 0);
        SequenceGeneratorStepped nanStep(0, std::nan(""), 1);
        QCOMPARE(nanStep.count(), 0);
        SequenceGeneratorStepped huge(-1e300, 1e-300, 1e300);
        QCOMPARE(huge.problem(), SequenceGeneratorStepped::Problem::None);
        QCOMPARE(huge.count(), std::numeric_limits<qint64>::max());
    }

    void modeButtonsArePair()
    {
        // The two mode buttons behave as a pair. Choosing the typed sequence makes the preview
        // field editable, disables the three numeric spin boxes and renames the caption.
        QTest::mouseClick(widget<QPushButton>("buttonUser"), Qt::LeftButton);
        QVERIFY(!widget<QPushButton>("buttonNumeric")->isChecked());
        QVERIFY(widget<QPushButton>("buttonUser")->isChecked());
        QCOMPARE(widget<QLabel>("captionLabel")->text(), QStringLiteral("Sequence"));
        QVERIFY(widget<QPlainTextEdit>("previewField")->isEnabled());
        QVERIFY(!widget<QDoubleSpinBox>("startSpinBox")->isEnabled());
        QVERIFY(!widget<QDoubleSpinBox>("stepSpinBox")->isEnabled());
        QVERIFY(!widget<QDoubleSpinBox>("endSpinBox")->isEnabled());
        // The numeric preview becomes the starting point of the typed sequence.
        QCOMPARE(countLabel(), countText(10));

        // Switching back restores the numeric layout.
        QTest::mouseClick(widget<QPushButton>("buttonNumeric"), Qt::LeftButton);
        QVERIFY(!widget<QPushButton>("buttonUser")->isChecked());
        QCOMPARE(widget<QLabel>("captionLabel")->text(), QStringLiteral("Preview"));
        QVERIFY(!widget<QPlainTextEdit>("previewField")->isEnabled());
        QVERIFY(widget<QDoubleSpinBox>("stepSpinBox")->isEnabled());
    }

    // A blank entry between commas becomes an invalid QVariant and keeps its place, so the count
    // stays 4. Entries that are not numbers are trimmed and kept as strings, and text with no
    // comma is a single value.
    void typed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("cells");
        QTest::newRow("empty entry kept") << "1, 2,,3" << QVariantList{1.0, 2.0, QVariant(), 3.0};
        QTest::newRow("text entries stay text") << " red ,green" << QVariantList{"red", "green"};
        QTest::newRow("single value") << "4.5" << QVariantList{4.5};
    }

    void typed()
    {
        QFETCH(QString, text);
        QFETCH(QVariantList, cells);
        QTest::mouseClick(widget<QPushButton>("buttonUser"), Qt::LeftButton);
        // Setting the text triggers the preview field's textChanged slot, which reparses the text
        // into cells.
        widget<QPlainTextEdit>("previewField")->setPlainText(text);
        QCOMPARE(countLabel(), countText(cells.size()));
        QCOMPARE(m_dialog->cells().toList(), cells);
        const QVector<double> values = m_dialog->values();
        QCOMPARE(values.size(), cells.size());
        for (int i = 0; i < cells.size(); ++i) {
            // Anything but a number is NaN among the values, never 0.
            if (cells.at(i).type() == QVariant::Double)
                QCOMPARE(values.at(i), cells.at(i).toDouble());
            else
                QVERIFY(std::isnan(values.at(i)));
        }
    }

    void blankTextIsNoValues()
    {
        // Text made only of whitespace gives no values, a hint in the count label, and a disabled
        // OK.
        m_dialog->setUserSequence("  \n ");
        QCOMPARE(m_dialog->generatedCount(), 0);
        QCOMPARE(countLabel(), QStringLiteral("No values: type them separated by commas."));
        QVERIFY(!okEnabled());
    }

    // sequenceCount repeats the whole sequence and memberCount repeats each value in place. With
    // both set to 2, 0,1,2 becomes 0,0,1,1,2,2 and then that whole list twice, which is 3 × 2 × 2
    // = 12 values. The typed row shows the same repeats apply to typed sequences.
    void repeats_data()
    {
        QTest::addColumn<int>("sequenceCount");
        QTest::addColumn<int>("memberCount");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QVector<double>>("values");
        QTest::newRow("whole sequence twice") << 2 << 1 << false << QVector<double>{0, 1, 2, 0, 1, 2};
        QTest::newRow("each value twice") << 1 << 2 << false << QVector<double>{0, 0, 1, 1, 2, 2};
        QTest::newRow("both") << 2 << 2 << false << QVector<double>{0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2};
        QTest::newRow("typed values, both") << 2 << 2 << true << QVector<double>{0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2};
    }

    void repeats()
    {
        QFETCH(int, sequenceCount);
        QFETCH(int, memberCount);
        QFETCH(bool, typed);
        QFETCH(QVector<double>, values);
        // The sequence is set before the repeat boxes, so the repeats apply to it.
        if (typed)
            m_dialog->setUserSequence("0,1,2");
        else
            m_dialog->setNumericSequence(0, 1, 2);
        widget<QSpinBox>("sequenceBox")->setValue(sequenceCount);
        widget<QSpinBox>("memberBox")->setValue(memberCount);
        QCOMPARE(m_dialog->values(), values);
        QCOMPARE(countLabel(), countText(values.size()));
    }

    void requiredCount()
    {
        // Needs 12 values while the default sequence has 10. OK is disabled, problem() explains
        // the gap, the length label shows the same text, and values() is emptied rather than
        // returning 10.
        m_dialog->setRequiredCount(12);
        // 0..9 makes 10 values.
        QVERIFY(!okEnabled());
        QCOMPARE(m_dialog->problem(),
                 QStringLiteral("This makes 10 values, but 12 are needed: change the repeats or the sequence."));
        QCOMPARE(widget<QLabel>("lengthLabel")->text(), m_dialog->problem());
        QVERIFY(m_dialog->values().isEmpty());

        // 0..5 is 6 values, and repeating the sequence twice gives the 12 needed, which clears the
        // problem.
        m_dialog->setNumericSequence(0, 1, 5);
        widget<QSpinBox>("sequenceBox")->setValue(2);
        QVERIFY(okEnabled());
        QVERIFY(m_dialog->problem().isEmpty());
        QCOMPARE(widget<QLabel>("lengthLabel")->text(), QStringLiteral("This matches the 12 values needed."));
        QCOMPARE(m_dialog->values().size(), 12);
    }

    // A dataset stored row by row gets its coordinates from two generated columns: X counts
    // 0..w-1 once per raster row, Y holds each row number for w rows.
    void rasterColumnsMapTheDataset()
    {
        // For a 4 × 3 raster, row i of the dataset has z = i. X is 0..3 repeated as a whole 3
        // times (0,1,2,3,0,1,2,3,…), and Y is 0..2 with each value repeated 4 times
        // (0,0,0,0,1,1,1,1,2,2,2,2). So row i lands at x = i % 4, y = i / 4.
        const int width = 4;
        const int height = 3;
        QVector<QVector<QVariant>> rows;
        for (int i = 0; i < width * height; ++i)
            rows.append(QVector<QVariant>{i});
        const Matrix matrix = TestDatasets::make({"z"}, rows);

        // Each column gets its own dialog, which requires the matrix's 12 rows, so a column of the
        // wrong length would come back empty. The cells are copied into a std::vector for
        // setColumn.
        const auto generate = [&](int last, int sequenceCount, int memberCount) {
            DialogSequenceGenerator dialog;
            dialog.setRequiredCount(static_cast<qint64>(matrix.rows()));
            dialog.setNumericSequence(0, 1, last);
            dialog.setRepeats(sequenceCount, memberCount);
            const QVector<QVariant> cells = dialog.cells();
            return std::vector<QVariant>(cells.begin(), cells.end());
        };
        matrix.metadata().setColumn("X", generate(width - 1, height, 1));
        matrix.metadata().setColumn("Y", generate(height - 1, 1, width));

        Charts::PlotMap plot;
        Map2DInteger map;
        map.setPlot(&plot);
        map.setMatrix(matrix);
        map.setXColumn("X");
        map.setYColumn("Y");
        map.setZColumn("z");
        map.start();
        // The grid size follows from the generated coordinates, and each cell holds z = y × width
        // + x, which is the row it came from.
        QCOMPARE(plot.gridWidth(), width);
        QCOMPARE(plot.gridHeight(), height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                QCOMPARE(plot.cellAt(x, y).z, double(y * width + x));
    }

    // 0..3 is only the 4 X values of one raster row. Without repeats, cells() is empty rather than
    // a short column, and problem() names the 12 values that are required.
    void lengthMismatchGivesNoColumn()
    {
        DialogSequenceGenerator dialog;
        dialog.setRequiredCount(12);
        dialog.setNumericSequence(0, 1, 3); // X of a 4 x 3 raster, but not repeated
        QVERIFY(dialog.cells().isEmpty());
        QVERIFY(dialog.problem().contains(QStringLiteral("but 12 are needed")));
    }
};

// The .moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(tst_DialogSequenceGenerator)
#include "tst_DialogSequenceGenerator.moc"
