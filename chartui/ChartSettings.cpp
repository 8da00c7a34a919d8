/*
 * Builds the modal chart settings dialog and carries each of its edits straight to the chart. The
 * constructor takes the icon service from the dependency container, wires the widgets to the chart
 * and to a ChartPlotModel over the chart's layers, and starts the layer buttons disabled; openFor
 * wraps that construction so a missing service becomes a message box instead of an exception.
 * Layer buttons and the context menu act on the list's current row through the model, font buttons
 * go through changeFont with a callback that sets the chosen font, and every successful edit ends
 * with chart->update() because neither the model nor the setters repaint.
 */
#include "chartui/ChartSettings.h"

#include "ui_ChartSettings.h"

#include "charts/Axis.h"
#include "charts/AxisGraphicsWidget.h"
#include "charts/ChartXY.h"
#include "charts/GraphicsTextWidget.h"
#include "plugin/DIContainer.h"
#include "widgets/QtAwesome.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>

#include <exception>

namespace {

// Font Awesome 4.7 code points.
constexpr int DoubleChevronUp = 0xF102;
constexpr int ChevronUp = 0xF106;
constexpr int ChevronDown = 0xF107;
constexpr int DoubleChevronDown = 0xF103;
constexpr int Pencil = 0xF040;
constexpr int EyeSlash = 0xF070;
constexpr int Eye = 0xF06E;
constexpr int WarningTriangle = 0xF071;

const QColor WarningColor(0xf5, 0x79, 0x00);

} // namespace

// A null container falls back to the process-wide default; the model and icon pointers stay null
// until the body fills them after setupUi.
ChartSettings::ChartSettings(Charts::ChartXY* chart, DIContainer* dependencyInjector, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ChartSettings>())
    , m_dependencyInjector(dependencyInjector ? dependencyInjector : defaultContainer())
    , chart(chart)
    , m_model(nullptr)
    , m_iconPainter(nullptr)
{
    // Must come first: every ui-> widget used below is created here.
    ui->setupUi(this);
    // Throws when the host registered no icon service: no dialog without its glyphs.
    m_iconPainter = m_dependencyInjector->get<QtAwesome>();

    // Set before connecting, so opening the dialog does not toggle the chart's cursor info.
    ui->checkBox_cursorInfo->setChecked(chart->showCursorInfo());
    connect(ui->checkBox_cursorInfo, &QCheckBox::toggled, chart, &Charts::ChartXY::changeShowCursorInfo);

    // The model is the dialog's child and is freed with it; setting it on the view also replaces
    // the view's selection model.
    m_model = new ChartPlotModel(chart, m_iconPainter, this);
    ui->listView_layers->setModel(m_model);

    // A transparent window brush lets the label blend into the dialog, and only its text takes the
    // warning colour.
    QPalette warningPalette = ui->label_warning->palette();
    warningPalette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::transparent));
    warningPalette.setBrush(QPalette::All, QPalette::WindowText, QBrush(WarningColor));
    ui->label_warning->setPalette(warningPalette);
    // Both colour keys get the same colour, so the triangle keeps the label's colour whichever
    // state the icon is drawn in.
    const QVariantMap warningOptions{{QStringLiteral("color"), WarningColor},
                                     {QStringLiteral("color-off"), WarningColor}};
    ui->label_warningIcon->setPixmap(m_iconPainter->icon(WarningTriangle, warningOptions).pixmap(QSize(16, 16)));

    ui->pushButton_bottomLayer->setIcon(m_iconPainter->icon(DoubleChevronDown));
    ui->pushButton_downLayer->setIcon(m_iconPainter->icon(ChevronDown));
    ui->pushButton_topLayer->setIcon(m_iconPainter->icon(DoubleChevronUp));
    ui->pushButton_upLayer->setIcon(m_iconPainter->icon(ChevronUp));
    ui->pushButton_color->setIcon(m_iconPainter->icon(Pencil));
    // Kept because updateButtons and showLayerMenu swap these two on the hide button and the menu
    // entry.
    hideIcon = m_iconPainter->icon(EyeSlash);
    showIcon = m_iconPainter->icon(Eye);

    // No row is current yet, so nothing can be moved, hidden or recoloured; updateButtons enables
    // them once one is.
    for (AlignedButton* button : {ui->pushButton_bottomLayer, ui->pushButton_downLayer, ui->pushButton_topLayer,
                                  ui->pushButton_upLayer, ui->pushButton_hideLayer, ui->pushButton_color}) {
        button->setEnabled(false);
    }

    // Only after setModel: the selection model connected here is the one the view made for this
    // model.
    connect(ui->listView_layers->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ChartSettings::updateButtons);
    // A toggle or recolour changes the current row's roles, so the hide button's text and icon are
    // refreshed through dataChanged.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ChartSettings::updateButtons);
    connect(ui->pushButton_upLayer, &QPushButton::clicked, this, &ChartSettings::moveUp);
    connect(ui->pushButton_bottomLayer, &QPushButton::clicked, this, &ChartSettings::moveBottom);
    connect(ui->pushButton_downLayer, &QPushButton::clicked, this, &ChartSettings::moveDown);
    connect(ui->pushButton_topLayer, &QPushButton::clicked, this, &ChartSettings::moveTop);
    connect(ui->pushButton_hideLayer, &QPushButton::clicked, this, &ChartSettings::hideUnhide);
    connect(ui->pushButton_color, &QPushButton::clicked, this, &ChartSettings::changeColor);
    connect(ui->listView_layers, &QWidget::customContextMenuRequested, this, &ChartSettings::showLayerMenu);

    connect(ui->pushButton_titleFont, &QPushButton::clicked, this, &ChartSettings::changeTitleFont);
    // The title widget is looked up at each click, not once, so the lambda holds no stale pointer
    // between clicks.
    connect(ui->pushButton_xAxisTitleFont, &QPushButton::clicked, this, [this] {
        Charts::GraphicsTextWidget* title = this->chart->xAxis()->titleWidget();
        changeFont(tr("Change X axis title font"), title->font(), [title](const QFont& font) { title->setFont(font); });
    });
    connect(ui->pushButton_xAxisScaleFont, &QPushButton::clicked, this, [this] {
        Charts::Axis* axis = this->chart->xAxis()->axis();
        changeFont(tr("Change X axis scale font"), axis->labelFont(),
                   [axis](const QFont& font) { axis->setLabelFont(font); });
    });
    connect(ui->pushButton_yAxisTitleFont, &QPushButton::clicked, this, [this] {
        Charts::GraphicsTextWidget* title = this->chart->yAxis()->titleWidget();
        changeFont(tr("Change Y axis title font"), title->font(), [title](const QFont& font) { title->setFont(font); });
    });
    connect(ui->pushButton_yAxisScaleFont, &QPushButton::clicked, this, [this] {
        Charts::Axis* axis = this->chart->yAxis()->axis();
        changeFont(tr("Change Y axis scale font"), axis->labelFont(),
                   [axis](const QFont& font) { axis->setLabelFont(font); });
    });
    connect(ui->pushButton_legendFont, &QPushButton::clicked, this, [this] {
        // The legends may differ from each other: start from the application's font.
        Charts::ChartXY* target = this->chart;
        changeFont(tr("Change legend font"), QFont(), [target](const QFont& font) { target->setLegendFont(font); });
    });
}

ChartSettings::~ChartSettings() = default;

// The service's name is taken before the try, so the message can name what is missing.
bool ChartSettings::openFor(Charts::ChartXY* chart, DIContainer* dependencyInjector, QWidget* parent)
{
    const QString missing = QString::fromStdString(type_name<QtAwesome>());
    QPointer<ChartSettings> dialog;
    try {
        dialog = new ChartSettings(chart, dependencyInjector, parent);
    } catch (const std::exception& e) {
        // The event loop must never see the exception; the chart stays usable.
        QMessageBox::critical(parent, tr("Chart settings"),
                              tr("Chart settings cannot be opened: the icon font service '%1' "
                                 "is missing.\n\n%2")
                                  .arg(missing, QString::fromLocal8Bit(e.what())),
                              QMessageBox::Ok);
        return false;
    }
    // Blocks in its own event loop until the dialog closes; the edits have already reached the
    // chart by then.
    dialog->exec();
    delete dialog; // null if the parent took it along while it ran
    return true;
}

// Follows the current index, not the selection: for example, a visible current row enables the
// move buttons and labels the hide button "Hide", and the colour button also needs the model's
// colourable flag.
void ChartSettings::updateButtons()
{
    const QModelIndex current = ui->listView_layers->currentIndex();
    const bool valid = current.isValid();
    for (AlignedButton* button : {ui->pushButton_bottomLayer, ui->pushButton_downLayer, ui->pushButton_topLayer,
                                  ui->pushButton_upLayer, ui->pushButton_hideLayer}) {
        button->setEnabled(valid);
    }
    // The short circuit keeps the model from being asked about an invalid index.
    ui->pushButton_color->setEnabled(valid && m_model->data(current, ChartPlotModel::ColorableRole).toBool());
    if (!valid)
        return;
    if (m_model->data(current, ChartPlotModel::VisibleRole).toBool()) {
        ui->pushButton_hideLayer->setIcon(hideIcon);
        ui->pushButton_hideLayer->setText(tr("Hide"));
    } else {
        ui->pushButton_hideLayer->setIcon(showIcon);
        ui->pushButton_hideLayer->setText(tr("Show"));
    }
}

// The model returns the layer's new index, so the moved layer stays current; e.g. Up on row 2
// gives row 1, while Up on row 0 returns row 0 unchanged.
void ChartSettings::moveCurrent(ChartPlotModel::MoveMode mode)
{
    const QModelIndex moved = m_model->move(ui->listView_layers->currentIndex(), mode);
    ui->listView_layers->setCurrentIndex(moved);
    chart->update();
}

void ChartSettings::moveTop()
{
    moveCurrent(ChartPlotModel::Top);
}

void ChartSettings::moveUp()
{
    moveCurrent(ChartPlotModel::Up);
}

void ChartSettings::moveDown()
{
    moveCurrent(ChartPlotModel::Down);
}

void ChartSettings::moveBottom()
{
    moveCurrent(ChartPlotModel::Bottom);
}

// The model's dataChanged reaches updateButtons, which flips the button between Hide and Show.
void ChartSettings::hideUnhide()
{
    m_model->toggleVisible(ui->listView_layers->currentIndex());
    chart->update();
}

void ChartSettings::changeColor()
{
    const QModelIndex current = ui->listView_layers->currentIndex();
    // An invalid or non-colourable current row ends here with nothing asked or changed.
    if (!m_model->data(current, ChartPlotModel::ColorableRole).toBool())
        return;
    const QVariant value = m_model->data(current, ChartPlotModel::LayerColorRole);
    // Without a colour in the role, the picker starts from an invalid colour, that is its own
    // default.
    const QColor initial = value.canConvert<QColor>() ? value.value<QColor>() : QColor();

    const QColor color = QColorDialog::getColor(initial, this, tr("Change layer color"));
    // A cancelled picker answers with an invalid colour: the layer keeps its own.
    if (!color.isValid())
        return;
    m_model->setColor(current, color);
    chart->update();
}

void ChartSettings::changeFont(const QString& title, const QFont& initial,
                               const std::function<void(const QFont&)>& apply)
{
    // Stays false when the user cancels, and then neither the font nor the chart is touched.
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, this, title, QFontDialog::DontUseNativeDialog);
    if (!ok)
        return;
    apply(font);
    chart->update();
}

void ChartSettings::changeTitleFont()
{
    // With an empty title there is nothing to show the font on, so the user is told and no dialog
    // opens.
    if (chart->title().isEmpty()) {
        QMessageBox::critical(this, tr("Chart title is not set"),
                              tr("Cannot change chart title font because chart title is not set."), QMessageBox::Ok);
        return;
    }
    // The lambda captures the chart pointer itself, not the dialog, so it needs only the chart
    // alive.
    Charts::ChartXY* target = chart;
    changeFont(tr("Change chart title font"), chart->titleFont(),
               [target](const QFont& font) { target->setTitleFont(font); });
}

// The entries call the same slots as the buttons, so they act on the current row, not necessarily
// the row under the click.
void ChartSettings::showLayerMenu(const QPoint& pos)
{
    QListView* view = ui->listView_layers;
    const QModelIndex index = view->indexAt(pos);

    QMenu menu(tr("Plot layer menu"), view);
    menu.addAction(m_iconPainter->icon(DoubleChevronUp), tr("Top"), this, &ChartSettings::moveTop);
    menu.addAction(m_iconPainter->icon(ChevronUp), tr("Up"), this, &ChartSettings::moveUp);
    menu.addAction(m_iconPainter->icon(ChevronDown), tr("Down"), this, &ChartSettings::moveDown);
    menu.addAction(m_iconPainter->icon(DoubleChevronDown), tr("Bottom"), this, &ChartSettings::moveBottom);
    menu.addSeparator();
    if (m_model->data(index, ChartPlotModel::VisibleRole).toBool())
        menu.addAction(hideIcon, tr("Hide"), this, &ChartSettings::hideUnhide);
    else
        menu.addAction(showIcon, tr("Show"), this, &ChartSettings::hideUnhide);
    // Recolor is offered only for a real row the model reports as colourable.
    if (index.isValid() && m_model->data(index, ChartPlotModel::ColorableRole).toBool())
        menu.addAction(m_iconPainter->icon(Pencil), tr("Recolor"), this, &ChartSettings::changeColor);
    // The signal's position is in the list's viewport coordinates, hence the mapping from the
    // viewport to the screen.
    menu.exec(view->viewport()->mapToGlobal(pos));
}
