// The spectrum panel on its own, offscreen: greyed out with its reason for a dataset without
// spectral columns, the mean drawn over its deviation band, pins with a legend, and a drag over
// the wavenumbers shaded while it lasts and reported at its end.

#include "charts/AxisGraphicsWidget.h"
#include "charts/AxisMapping.h"
#include "charts/ChartXY.h"
#include "charts/GraphicsViewport.h"
#include "charts/Legend.h"
#include "charts/PlotLine.h"
#include "chartui/PaintingSurface.h"
#include "host/window/DeviationBand.h"
#include "host/window/ProfilePanel.h"
#include "tests/support/TestDatasets.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class tst_ProfilePanel : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ProfilePanel> m_panel;

    static Matrix spectra()
    {
        return TestDatasets::make({"x", "y"}, {{0, 0}, {1, 0}, {2, 0}}, {100, 200, 300, 400},
                                  {{1, 2, 3, 4}, {3, 2, 5, 0}, {2, 2, 4, 2}});
    }

    // A point of the surface's viewport widget at a wavenumber, halfway down the plots.
    QPoint pointAt(double wavenumber) const
    {
        Charts::ChartXY* chart = m_panel->chart();
        const Charts::AxisMapping x(*chart->axis(Charts::Axis::BOTTOM)->axis());
        const QPointF area(x.toPixel(wavenumber), chart->viewport()->rect().center().y());
        return m_panel->surface()->mapFromScene(chart->viewport()->mapToScene(area));
    }

    void mouse(QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_panel->surface()->viewport(), &event);
    }

private slots:
    void init()
    {
        m_panel = std::make_unique<ProfilePanel>();
        m_panel->resize(600, 300);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    }
    void cleanup() { m_panel.reset(); }

    void greyedOutWithoutSpectralColumns()
    {
        m_panel->setDataset(TestDatasets::make({"x", "y"}, {{0, 0}}));
        QVERIFY(!m_panel->isAvailable());
        QCOMPARE(m_panel->unavailableReason(), QStringLiteral("This dataset has no spectral columns: only metadata."));
        auto* reason = m_panel->findChild<QLabel*>(QStringLiteral("spectrumReason"));
        QVERIFY(reason && reason->isVisible());
        QCOMPARE(reason->text(), m_panel->unavailableReason());
        QVERIFY(!m_panel->surface()->isEnabled());
        // Nothing is drawn, whatever is asked.
        m_panel->showSpectrum(QStringLiteral("row 1"), {{1, 1}, {2, 2}});
        m_panel->setPins({{QStringLiteral("(0, 0)"), Qt::red, {{1, 1}, {2, 2}}}});
        QVERIFY(!m_panel->line());
        QVERIFY(m_panel->pinLines().isEmpty());

        // A dataset with spectra brings it back.
        m_panel->setDataset(spectra());
        QVERIFY(m_panel->isAvailable());
        QVERIFY(!reason->isVisible());
        QVERIFY(m_panel->surface()->isEnabled());
    }

    void meanOverItsDeviationBand()
    {
        m_panel->setDataset(spectra());
        const Matrix data = spectra();
        const RowProfiles::Statistics s = RowProfiles(data).statistics({0, 1, 2});
        m_panel->showStatistics(QStringLiteral("mean of 3 rows ± 1 sd"), s);
        QCOMPARE(m_panel->title(), QStringLiteral("mean of 3 rows ± 1 sd"));
        QVERIFY(m_panel->line() && m_panel->band());
        QCOMPARE(m_panel->line()->points(), (std::vector<QPointF>{{100, 2}, {200, 2}, {300, 4}, {400, 2}}));
        QCOMPARE(m_panel->band()->lower(), s.meanPoints(-1.0));
        QCOMPARE(m_panel->band()->upper(), s.meanPoints(1.0));
        // Painted beneath the mean line.
        const QVector<Charts::Plot*>& plots = m_panel->chart()->plots();
        QVERIFY(plots.indexOf(m_panel->band()) < plots.indexOf(m_panel->line()));

        // A single spectrum replaces the mean and its band.
        m_panel->showSpectrum(QStringLiteral("row 2 at (1, 0)"), RowProfiles(data).spectrum(1));
        QVERIFY(!m_panel->band());
        QCOMPARE(m_panel->line()->points().size(), size_t(4));
        // Its own extent: the band's wider one no longer counts in the autoscale.
        const Charts::Axis* y = m_panel->chart()->axis(Charts::Axis::LEFT)->axis();
        QVERIFY2(y->minimum() > -1.0 && y->maximum() < 6.0, qPrintable(QString::number(y->maximum())));
    }

    void pinsHaveALegend()
    {
        m_panel->setDataset(spectra());
        QVERIFY(!m_panel->legend());
        m_panel->setPins({{QStringLiteral("(0, 0) 1.5"), Qt::red, {{100, 1}, {200, 2}}},
                          {QStringLiteral("(1, 0) 2.5"), Qt::darkGreen, {{100, 3}, {200, 2}}}});
        QCOMPARE(m_panel->pinLines().size(), 2);
        QCOMPARE(m_panel->pinLines().at(1)->pen().color(), QColor(Qt::darkGreen));
        QVERIFY(m_panel->legend());
        QCOMPARE(m_panel->legend()->entries().size(), 2);
        m_panel->setPins({});
        QVERIFY(!m_panel->legend());
        QVERIFY(m_panel->pinLines().isEmpty());
    }

    void dragOverWavenumbers()
    {
        m_panel->setDataset(spectra());
        m_panel->showSpectrum(QStringLiteral("row 1"), RowProfiles(spectra()).spectrum(0));
        QCoreApplication::processEvents();
        QSignalSpy dragged(m_panel.get(), &ProfilePanel::bandDragged);

        // Right to left: reported from the lower to the higher wavenumber.
        mouse(QEvent::MouseButtonPress, pointAt(320), Qt::LeftButton);
        mouse(QEvent::MouseMove, pointAt(180), Qt::LeftButton);
        const auto span = m_panel->draggedSpan();
        QVERIFY(span);
        QVERIFY(std::abs(span->first - 180) < 2 && std::abs(span->second - 320) < 2);
        // Shaded while dragging: inside the span, not outside.
        const QImage during = m_panel->surface()->grab().toImage();
        const QColor inside = during.pixelColor(pointAt(250) + QPoint(0, 20));
        const QColor outside = during.pixelColor(pointAt(360) + QPoint(0, 20));
        QVERIFY2(inside != outside && inside.red() > inside.blue(), qPrintable(inside.name() + " " + outside.name()));

        mouse(QEvent::MouseButtonRelease, pointAt(180), Qt::NoButton);
        QCOMPARE(dragged.count(), 1);
        const double from = dragged.at(0).at(0).toDouble(), to = dragged.at(0).at(1).toDouble();
        QVERIFY2(std::abs(from - 180) < 2 && std::abs(to - 320) < 2,
                 qPrintable(QStringLiteral("%1 %2").arg(from).arg(to)));
        QVERIFY(!m_panel->draggedSpan());

        // A click is no band.
        mouse(QEvent::MouseButtonPress, pointAt(250), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, pointAt(250), Qt::NoButton);
        QCOMPARE(dragged.count(), 1);
    }
};

QTEST_MAIN(tst_ProfilePanel)
#include "tst_ProfilePanel.moc"
