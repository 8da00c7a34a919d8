/*
 * Drives the ChartSettings dialog with real mouse clicks and checks both its widgets and the chart
 * it edits. Each test builds a scene whose chart holds one 2 by 2 raster of pure red, lays the
 * chart out, opens the dialog, waits for it to be exposed, and finds the layer list and the
 * ChartPlotModel behind it. Effects on the chart are checked by rendering the scene and counting
 * exact colours: red for the raster, the grid's major colour for the grid. Each modal dialog, menu
 * or message box the dialog opens is answered by a ModalDriver callback, which records what it
 * showed and then closes it. The icon service is loaded once and registered in the container the
 * dialog is given.
 */
#include "chartui/AlignedButton.h"
#include "chartui/ChartPlotModel.h"
#include "chartui/ChartSettings.h"

#include "charts/AxisGraphicsWidget.h"
#include "charts/ChartXY.h"
#include "charts/GraphicsTextWidget.h"
#include "charts/GraphicsViewport.h"
#include "charts/Legend.h"
#include "charts/PlotGrid.h"
#include "charts/PlotLine.h"
#include "charts/PlotMap.h"
#include "host/icons/IconFontService.h"
#include "plugin/DIContainer.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/SceneImage.h"
#include "tests/support/TestPaths.h"
#include "widgets/QtAwesome.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using Charts::Axis;
using Charts::Plot;

namespace {

// Pure red for the raster's cells. Pixel counts compare colours exactly, so only fully covered
// pixels count.
const QColor Red(255, 0, 0);
// The colour the dialog must use for its warning text and warning icon.
const QColor Warning(0xf5, 0x79, 0x00);

// What a closed message box said.
struct Message
{
    QString title;
    QString text;
};

// Builds a ModalDriver callback that fails unless the modal widget is a QMessageBox offering only
// Ok. It records the box's title and text in message, then clicks Ok so the box returns. The
// caller must keep message alive until the driver has run.
std::function<void(QWidget*)> readMessage(Message* message)
{
    return [message](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY(box);
        message->title = box->windowTitle();
        message->text = box->text();
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    };
}

// The application font at a chosen point size, so that a font's point size alone shows which font
// reached a target.
QFont distinctFont(int pointSize)
{
    QFont font(QApplication::font());
    font.setPointSize(pointSize);
    return font;
}

// What each font button changes. Passed through test data as an int and read back by fontOf.
enum FontTarget { ChartTitle, XTitle, XScale, YTitle, YScale, Legends };

} // namespace

// The dialog over the chart the mapping node builds: a raster plot "Map 1" on the left and
// bottom axes that fills the viewport, with the grid the chart adds over it.
class tst_ChartSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formIsSetUp();
    void openingKeepsCursorInfo_data();
    void openingKeepsCursorInfo();
    void buttonStatesFollowTheCurrentLayer_data();
    void buttonStatesFollowTheCurrentLayer();
    void movingALayerReordersPainting();
    void moveAtTheEndsKeepsOrderAndSelection();
    void hideSwitchesTheButtonToShow();
    void titleFontRefusedWithoutTitle();
    void fontButtons_data();
    void fontButtons();
    void colourPicker();
    void layerMenu_data();
    void layerMenu();
    void openForReportsAMissingIconService_data();
    void openForReportsAMissingIconService();
    void openForRunsTheDialogModally();

private:
    QImage render() const;
    int gridPixels() const;
    int redPixels() const;
    void addLine();
    void selectRow(int row);
    QFont fontOf(FontTarget target) const;

    std::unique_ptr<IconFontService> m_icons;
    // Holds the icon service's registration for every test. openForReportsAMissingIconService uses
    // an empty container of its own instead.
    DIContainer m_container;
    std::unique_ptr<QGraphicsScene> m_scene;
    Charts::ChartXY* m_chart = nullptr; // the scene's
    Charts::PlotMap* m_map = nullptr;
    Charts::PlotLine* m_line = nullptr;
    // Destroyed before the scene in cleanup, since the dialog works on the scene's chart.
    std::unique_ptr<ChartSettings> m_dialog;
    QListView* m_view = nullptr;
    ChartPlotModel* m_model = nullptr;
};

void tst_ChartSettings::initTestCase()
{
    m_icons = std::make_unique<IconFontService>(TestPaths::pluginFontPath());
    QVERIFY2(m_icons->isLoaded(), qPrintable(m_icons->errorString()));
    m_icons->registerIn(m_container);
}

void tst_ChartSettings::init()
{
    m_scene = std::make_unique<QGraphicsScene>(0, 0, 800, 600);
    m_chart = new Charts::ChartXY(m_scene.get());
    m_map = m_chart->addPlotMap(Axis::LEFT, Axis::BOTTOM);
    m_map->setRange(0, 1, 0, 1);
    m_map->setGridSize(2, 2);
    for (int column = 0; column < 2; ++column) {
        // setCell must accept each of the four cells, so the whole raster is red.
        for (int row = 0; row < 2; ++row)
            QVERIFY(m_map->setCell(column, row, MapPoint{double(column), double(row), 1.0, Red}));
    }
    m_chart->axis(Axis::BOTTOM)->axis()->setRange(-0.5, 1.5);
    m_chart->axis(Axis::LEFT)->axis()->setRange(-0.5, 1.5);
    // The resize and layout pass give the viewport its geometry before any test renders the scene
    // or maps the viewport's rectangle.
    m_chart->onResized();
    m_chart->layout()->activate();
    m_line = nullptr;

    m_dialog = std::make_unique<ChartSettings>(m_chart, &m_container);
    m_dialog->show();
    // The dialog must be exposed before clicks on its list and buttons can reach it.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // The list is found by its form's object name, and its model must be a ChartPlotModel for the
    // row helpers to work.
    m_view = m_dialog->findChild<QListView*>("listView_layers");
    QVERIFY(m_view);
    m_model = qobject_cast<ChartPlotModel*>(m_view->model());
    QVERIFY(m_model);
}

void tst_ChartSettings::cleanup()
{
    m_dialog.reset();
    // The dialog is released before the scene that owns its chart.
    m_scene.reset();
    m_chart = nullptr;
}

QImage tst_ChartSettings::render() const
{
    return renderScene(*m_scene, 800, 600);
}

int tst_ChartSettings::gridPixels() const
{
    const QImage image = render();
    // The viewport's rectangle in scene coordinates, inset by 3 pixels so its outline is left out.
    // Only pixels exactly in the grid's major colour are counted.
    const QRect inside =
        m_chart->viewport()->mapRectToScene(m_chart->viewport()->rect()).toAlignedRect().adjusted(3, 3, -3, -3);
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += image.pixelColor(x, y) == Charts::PlotGrid::majorColor();
    }
    return count;
}

int tst_ChartSettings::redPixels() const
{
    const QImage image = render();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == Red;
    }
    return count;
}

// The rows become "Line 3", "Grid ", "Map 1".
void tst_ChartSettings::addLine()
{
    m_line = m_chart->addPlotLine(Axis::LEFT, Axis::BOTTOM);
    m_line->setColor(QColor(0, 160, 0));
    // The view drops its state and reads the model's rows again, so the new row can be clicked.
    m_view->reset();
}

void tst_ChartSettings::selectRow(int row)
{
    // A valid visual rectangle means the row is laid out on screen. A click at its centre must
    // make it the view's current index.
    const QRect rect = m_view->visualRect(m_model->index(row));
    QVERIFY(rect.isValid());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QCOMPARE(m_view->currentIndex().row(), row);
}

QFont tst_ChartSettings::fontOf(FontTarget target) const
{
    switch (target) {
    case ChartTitle:
        return m_chart->titleFont();
    case XTitle:
        return m_chart->xAxis()->titleWidget()->font();
    case XScale:
        return m_chart->xAxis()->axis()->labelFont();
    case YTitle:
        return m_chart->yAxis()->titleWidget()->font();
    case YScale:
        return m_chart->yAxis()->axis()->labelFont();
    case Legends:
        // The first legend on the right axis. The legend test also checks the last one separately.
        return m_chart->legends(Axis::RIGHT).first()->titleWidget()->font();
    }
    // Reached only by a value outside the enum.
    return QFont();
}

void tst_ChartSettings::formIsSetUp()
{
    QCOMPARE(m_dialog->objectName(), QStringLiteral("ChartSettings"));
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Chart settings"));
    QVERIFY(!m_dialog->windowIcon().availableSizes().isEmpty()); // the host's favicon
    QCOMPARE(m_model->rowCount(), 2);

    auto* warning = m_dialog->findChild<QLabel*>("label_warning");
    QVERIFY(warning);
    QCOMPARE(warning->text(),
             QStringLiteral("Values changed in this dialog will be reseted on next graph computation"));
    // The warning keeps its colour in every palette group, over a fully transparent background.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(warning->palette().color(group, QPalette::WindowText), Warning);
        QCOMPARE(warning->palette().color(group, QPalette::Window).alpha(), 0);
    }
    auto* warningIcon = m_dialog->findChild<QLabel*>("label_warningIcon");
    QVERIFY(warningIcon);
    // The icon is a 16 by 16 pixmap, and more than 10 pixels in exactly the warning colour show it
    // is drawn in that colour.
    const QImage triangle = warningIcon->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(triangle.size(), QSize(16, 16));
    int orange = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            orange += triangle.pixelColor(x, y) == Warning;
    }
    QVERIFY(orange > 10);

    // Parallel to texts: entry i of one belongs with entry i of the other, and index 4 is the hide
    // button.
    const QStringList layerButtons{"pushButton_topLayer",    "pushButton_upLayer",   "pushButton_downLayer",
                                   "pushButton_bottomLayer", "pushButton_hideLayer", "pushButton_color"};
    const QStringList texts{"Top", "Up", "Down", "Bottom", "Hide", "Color"};
    for (int i = 0; i < layerButtons.size(); ++i) {
        auto* button = m_dialog->findChild<AlignedButton*>(layerButtons.at(i));
        QVERIFY2(button, qPrintable(layerButtons.at(i)));
        QCOMPARE(button->text(), texts.at(i));
        // With no layer selected, no layer button can act.
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->alignedIcon().isNull(), i == 4); // the hide button gets its icon later
    }

    // Close rejects and hides; the chart keeps what was changed.
    auto* box = m_dialog->findChild<QDialogButtonBox*>("buttonBox");
    QVERIFY(box);
    // A single toggle from the chart's initial state. The false read after Close shows the change
    // is applied at once and kept on rejection.
    m_dialog->findChild<QCheckBox*>("checkBox_cursorInfo")->toggle();
    box->button(QDialogButtonBox::Close)->click();
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_chart->showCursorInfo(), false);
}

void tst_ChartSettings::openingKeepsCursorInfo_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
}

void tst_ChartSettings::openingKeepsCursorInfo()
{
    QFETCH(bool, shown);
    m_chart->changeShowCursorInfo(shown);
    // A second dialog on the stack: building it must not alter the chart's setting, and its
    // checkbox must mirror it.
    ChartSettings dialog(m_chart, &m_container);
    QCOMPARE(m_chart->showCursorInfo(), shown);
    auto* box = dialog.findChild<QCheckBox*>("checkBox_cursorInfo");
    QCOMPARE(box->isChecked(), shown);

    // Each click writes straight to the chart, so two clicks restore the starting value.
    box->click();
    QCOMPARE(m_chart->showCursorInfo(), !shown);
    box->click();
    QCOMPARE(m_chart->showCursorInfo(), shown);
}

void tst_ChartSettings::buttonStatesFollowTheCurrentLayer_data()
{
    QTest::addColumn<int>("row"); // -1: none
    QTest::addColumn<bool>("colorEnabled");

    // -1 selects nothing; only the line layer can be recoloured.
    QTest::newRow("no selection") << -1 << false;
    QTest::newRow("line") << 0 << true;
    QTest::newRow("grid") << 1 << false;
    QTest::newRow("raster") << 2 << false;
}

void tst_ChartSettings::buttonStatesFollowTheCurrentLayer()
{
    QFETCH(int, row);
    QFETCH(bool, colorEnabled);

    addLine();
    if (row >= 0)
        selectRow(row);
    // The four move buttons and the hide button need only some current layer. The colour button
    // also needs a colorable one.
    for (const char* name : {"pushButton_topLayer", "pushButton_upLayer", "pushButton_downLayer",
                             "pushButton_bottomLayer", "pushButton_hideLayer"}) {
        QCOMPARE(m_dialog->findChild<QPushButton*>(name)->isEnabled(), row >= 0);
    }
    QCOMPARE(m_dialog->findChild<QPushButton*>("pushButton_color")->isEnabled(), colorEnabled);

    // Losing the current layer disables them again.
    m_view->setCurrentIndex(QModelIndex());
    m_view->clearSelection();
    QVERIFY(!m_dialog->findChild<QPushButton*>("pushButton_topLayer")->isEnabled());
    QVERIFY(!m_dialog->findChild<QPushButton*>("pushButton_color")->isEnabled());
}

void tst_ChartSettings::movingALayerReordersPainting()
{
    // The grid is painted over the raster, so its lines show.
    QVERIFY(gridPixels() > 100);

    selectRow(1); // "Map 1"
    // Moving the raster to the top puts it last in the chart's paint order, so it covers the grid
    // and no grid pixel is left.
    QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButton_topLayer"), Qt::LeftButton);
    QCOMPARE(m_model->index(0).data().toString(), QStringLiteral("Map 1"));
    QCOMPARE(m_view->currentIndex().row(), 0); // the selection follows the layer
    QCOMPARE(m_chart->plots().last(), m_map);
    QCOMPARE(gridPixels(), 0);

    QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButton_downLayer"), Qt::LeftButton);
    QCOMPARE(m_view->currentIndex().row(), 1);
    // One step down puts the raster back below the grid, first in paint order, and the grid shows
    // again.
    QCOMPARE(m_chart->plots().first(), m_map);
    QVERIFY(gridPixels() > 100);
}

void tst_ChartSettings::moveAtTheEndsKeepsOrderAndSelection()
{
    addLine();
    // A copy of the paint order, which the no-op moves below must leave unchanged.
    const QVector<Plot*> order = m_chart->plots();

    selectRow(0);
    // The layer is already on top, so Top and then Up do nothing, and the selection stays on row
    // 0.
    QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButton_topLayer"), Qt::LeftButton);
    QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButton_upLayer"), Qt::LeftButton);
    QCOMPARE(m_chart->plots(), order);
    QCOMPARE(m_view->currentIndex().row(), 0);

    selectRow(2);
    // The same for the last row, with Bottom and then Down.
    QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButton_bottomLayer"), Qt::LeftButton);
    QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButton_downLayer"), Qt::LeftButton);
    QCOMPARE(m_chart->plots(), order);
    QCOMPARE(m_view->currentIndex().row(), 2);
}

void tst_ChartSettings::hideSwitchesTheButtonToShow()
{
    auto* hide = m_dialog->findChild<AlignedButton*>("pushButton_hideLayer");
    // The same glyphs the model uses. The button shows the action it would perform: the slashed
    // eye while it hides, the open eye while it shows.
    const QImage eye = m_icons->awesome()->icon(0xF06E).pixmap(16, 16).toImage();
    const QImage eyeSlash = m_icons->awesome()->icon(0xF070).pixmap(16, 16).toImage();
    // The visible raster puts well over 1000 red pixels on screen.
    QVERIFY(redPixels() > 1000);

    selectRow(1);
    QCOMPARE(hide->text(), QStringLiteral("Hide"));
    QCOMPARE(hide->alignedIcon().pixmap(16, 16).toImage(), eyeSlash);

    QTest::mouseClick(hide, Qt::LeftButton);
    QVERIFY(!m_map->isVisible());
    QCOMPARE(hide->text(), QStringLiteral("Show"));
    QCOMPARE(hide->alignedIcon().pixmap(16, 16).toImage(), eye);
    // Once the raster is hidden, no pixel of pure red remains, so nothing else in the chart is
    // drawn in that colour.
    QCOMPARE(redPixels(), 0);

    QTest::mouseClick(hide, Qt::LeftButton);
    QVERIFY(m_map->isVisible());
    QCOMPARE(hide->text(), QStringLiteral("Hide"));
    QCOMPARE(hide->alignedIcon().pixmap(16, 16).toImage(), eyeSlash);
    QVERIFY(redPixels() > 1000);
}

void tst_ChartSettings::titleFontRefusedWithoutTitle()
{
    // The chart starts with no title, which is what makes the title font button refuse.
    QVERIFY(m_chart->title().isEmpty());
    Message message;
    {
        // The driver lives only for this block: it must have handled the box by the time the click
        // returns.
        ModalDriver driver(readMessage(&message));
        QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButton_titleFont"), Qt::LeftButton);
        QVERIFY(driver.handled());
        QCOMPARE(driver.className(), QStringLiteral("QMessageBox"));
    }
    QCOMPARE(message.title, QStringLiteral("Chart title is not set"));
    QCOMPARE(message.text, QStringLiteral("Cannot change chart title font because chart title is not set."));
    // Refusing leaves the title as it was.
    QVERIFY(m_chart->title().isEmpty());
}

void tst_ChartSettings::fontButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("accept");

    // One button, target and dialog title per font; each gets one row accepted and one cancelled.
    const struct
    {
        const char* button;
        FontTarget target;
        const char* title;
    } buttons[] = {
        {"pushButton_titleFont", ChartTitle, "Change chart title font"},
        {"pushButton_xAxisTitleFont", XTitle, "Change X axis title font"},
        {"pushButton_xAxisScaleFont", XScale, "Change X axis scale font"},
        {"pushButton_yAxisTitleFont", YTitle, "Change Y axis title font"},
        {"pushButton_yAxisScaleFont", YScale, "Change Y axis scale font"},
        {"pushButton_legendFont", Legends, "Change legend font"},
    };
    for (const auto& b : buttons) {
        for (const bool accept : {true, false}) {
            QTest::addRow("%s %s", b.button, accept ? "accepted" : "cancelled")
                << QString(b.button) << int(b.target) << QString(b.title) << accept;
        }
    }
}

void tst_ChartSettings::fontButtons()
{
    QFETCH(QString, button);
    QFETCH(int, target);
    QFETCH(QString, title);
    QFETCH(bool, accept);

    // A title is set so the title font button does not refuse. Two legends on the right check that
    // the legend font reaches each of them.
    m_chart->setTitle("Title");
    m_chart->addLegend(Axis::RIGHT)->setTitle("Legend");
    m_chart->addLegend(Axis::RIGHT)->setTitle("Second");
    // Every target starts from its own font, not the application's.
    const QFont before = distinctFont(17);
    m_chart->setTitleFont(before);
    m_chart->xAxis()->titleWidget()->setFont(before);
    m_chart->xAxis()->axis()->setLabelFont(before);
    m_chart->yAxis()->titleWidget()->setFont(before);
    m_chart->yAxis()->axis()->setLabelFont(before);
    m_chart->setLegendFont(before);

    const QFont chosen = distinctFont(31);
    QFont offered;
    QString dialogTitle;
    {
        ModalDriver driver([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFontDialog*>(widget);
            QVERIFY(dialog);
            // The dialog must be Qt's own widget rather than a platform one.
            QVERIFY(dialog->testOption(QFontDialog::DontUseNativeDialog));
            offered = dialog->currentFont();
            dialogTitle = dialog->windowTitle();
            if (accept) {
                dialog->setCurrentFont(chosen);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        QTest::mouseClick(m_dialog->findChild<QPushButton*>(button), Qt::LeftButton);
        QVERIFY(driver.handled());
    }
    QCOMPARE(dialogTitle, title);
    // The legends may each have their own font: the dialog starts from the application's.
    QCOMPARE(offered.pointSize(), target == Legends ? QFont().pointSize() : 17);

    // Accepting applies the chosen 31 point font; cancelling keeps the 17 point font set above.
    QCOMPARE(fontOf(FontTarget(target)).pointSize(), accept ? 31 : 17);
    if (target == Legends)
        QCOMPARE(m_chart->legends(Axis::RIGHT).last()->titleWidget()->font().pointSize(), accept ? 31 : 17);
}

void tst_ChartSettings::colourPicker()
{
    addLine();
    selectRow(0);
    // Spies on both the plot and the model, to count what the picker announces.
    QSignalSpy colour(m_line, &Plot::colorChanged);
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
    const QColor blue(0, 0, 255);

    QColor offered;
    {
        ModalDriver driver([&](QWidget* widget) {
            auto* dialog = qobject_cast<QColorDialog*>(widget);
            QVERIFY(dialog);
            offered = dialog->currentColor();
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Change layer color"));
            dialog->setCurrentColor(blue);
            dialog->accept();
        });
        QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButton_color"), Qt::LeftButton);
        QVERIFY(driver.handled());
    }
    // The picker opens on the line's current colour.
    QCOMPARE(offered, QColor(0, 160, 0));
    QCOMPARE(m_line->color(), blue);
    QCOMPARE(colour.count(), 1);
    // One change of colour gives one plot signal and one model notice.
    QCOMPARE(changed.count(), 1);

    // Cancelling keeps the colour: nothing is stored, nothing is announced.
    {
        ModalDriver driver([](QWidget* widget) {
            auto* dialog = qobject_cast<QColorDialog*>(widget);
            QVERIFY(dialog);
            dialog->setCurrentColor(Qt::yellow);
            dialog->reject();
        });
        QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButton_color"), Qt::LeftButton);
        QVERIFY(driver.handled());
    }
    QCOMPARE(m_line->color(), blue);
    QCOMPARE(colour.count(), 1);
    QCOMPARE(changed.count(), 1);
}

void tst_ChartSettings::layerMenu_data()
{
    QTest::addColumn<int>("row"); // -1: empty space below the rows
    QTest::addColumn<QStringList>("entries");

    // The four moves come first, then a separator, then the visibility action. Only the line also
    // gets a recolour entry.
    const QStringList moves{"Top", "Up", "Down", "Bottom"};
    // Empty space below the rows still offers the moves and a Show entry.
    QTest::newRow("empty space") << -1 << moves + QStringList{"Show"};
    QTest::newRow("line") << 0 << moves + QStringList{"Hide", "Recolor"};
    QTest::newRow("raster") << 2 << moves + QStringList{"Hide"};
}

void tst_ChartSettings::layerMenu()
{
    QFETCH(int, row);
    QFETCH(QStringList, entries);

    addLine();
    // A point 5 pixels above the viewport's bottom, below the three rows. The check below requires
    // it to hit no row.
    QPoint pos(20, m_view->viewport()->height() - 5);
    if (row >= 0) {
        selectRow(row);
        pos = m_view->visualRect(m_model->index(row)).center();
    }
    QVERIFY(!m_view->indexAt(pos).isValid() || row >= 0);

    QStringList shown;
    QString title;
    bool separated = false;
    {
        ModalDriver driver([&](QWidget* widget) {
            auto* menu = qobject_cast<QMenu*>(widget);
            QVERIFY(menu);
            title = menu->title();
            const QList<QAction*> actions = menu->actions();
            for (QAction* action : actions) {
                if (action->isSeparator())
                    separated = shown.size() == 4;
                else
                    shown << action->text();
            }
            // Closing the menu lets the event handling that opened it return.
            menu->close();
        });
        // The context menu is raised by sending the event straight to the viewport, with the local
        // point also mapped to global coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, m_view->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(m_view->viewport(), &event);
        QVERIFY(driver.handled());
    }
    QCOMPARE(title, QStringLiteral("Plot layer menu"));
    QCOMPARE(shown, entries);
    QVERIFY(separated);
}

void tst_ChartSettings::openForReportsAMissingIconService_data()
{
    QTest::addColumn<bool>("registerEmpty");
    QTest::addColumn<QString>("detail");

    // The container is keyed by this type name, and the expected message text is built from it.
    const QString name = QString::fromStdString(type_name<QtAwesome>());
    QTest::newRow("no interface") << false << "No interface '" + name + "' was registered.";
    QTest::newRow("interface without service") << true << "No service.";
}

void tst_ChartSettings::openForReportsAMissingIconService()
{
    QFETCH(bool, registerEmpty);
    QFETCH(QString, detail);

    DIContainer empty;
    // Registers the interface with no service behind it, which openFor must report differently
    // from a missing interface.
    if (registerEmpty)
        empty.entry(type_name<QtAwesome>(), true);
    QWidget parent;
    Message message;
    bool opened = true;
    {
        ModalDriver driver(readMessage(&message));
        // openFor must report the missing service in a message box, return false, and leave no
        // dialog under the parent.
        opened = ChartSettings::openFor(m_chart, &empty, &parent);
        QVERIFY(driver.handled());
    }
    QVERIFY(!opened);
    QVERIFY2(message.text.contains("QtAwesome"), qPrintable(message.text));
    QVERIFY2(message.text.contains(detail), qPrintable(message.text));
    QVERIFY(parent.findChildren<ChartSettings*>().isEmpty());
}

void tst_ChartSettings::openForRunsTheDialogModally()
{
    QWidget parent;
    bool opened = false;
    QWidget* seenParent = nullptr;
    {
        ModalDriver driver([&](QWidget* widget) {
            auto* dialog = qobject_cast<ChartSettings*>(widget);
            QVERIFY(dialog);
            QVERIFY(dialog->isModal());
            seenParent = dialog->parentWidget();
            dialog->reject();
        });
        // openFor runs the dialog modally under the given parent. The driver's reject ends it, and
        // openFor still returns true.
        opened = ChartSettings::openFor(m_chart, &m_container, &parent);
        QVERIFY(driver.handled());
    }
    QVERIFY(opened);
    QCOMPARE(seenParent, &parent);
    // No ChartSettings is left as a child of the parent once openFor returns.
    QVERIFY(parent.findChildren<ChartSettings*>().isEmpty()); // released after it closed
}

QTEST_MAIN(tst_ChartSettings)
#include "tst_ChartSettings.moc"
