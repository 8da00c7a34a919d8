/*
 * Holds the map's view options in a ViewOptions object, saves them in QSettings, and keeps a menu
 * in step with them. The constructor loads the saved values, and each later change writes them
 * back and refreshes the menu through syncMenu. apply() overlays the values a HostOptions marks as
 * given, and decideEqualScale() lets the columns choose equal scale unless the user has chosen.
 * fillMenu must run before syncMenu does anything, as it creates the actions and stores the window
 * that parents the dialogs. Each action edits a copy of the values and sets it back, which
 * rechecks the menu.
 */
#include "host/window/ViewControls.h"

#include "data/AxisUnit.h"
#include "data/ColorMap.h"
#include "host/session/HostOptions.h"
#include "host/window/ColorsDialog.h"
#include "plugin/DIContainer.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

// The QSettings key under which the options are stored as a variant map.
const QString ViewControls::settingsKey = QStringLiteral("viewOptions");

ViewControls::ViewControls(QObject* parent)
    : QObject(parent)
{
    // The saved values are set before the connection below exists, so loading does not write them
    // straight back.
    m_options.setValues(ViewOptions::fromVariantMap(QSettings().value(settingsKey).toMap()));
    connect(&m_options, &ViewOptions::changed, this, [this] {
        QSettings().setValue(settingsKey, ViewOptions::toVariantMap(m_options.values()));
        syncMenu();
    });
    // The scale bar's tool tip depends on the X and Y columns reported for the map, so a report
    // refreshes the menu too.
    connect(&m_options, &ViewOptions::axesReported, this, &ViewControls::syncMenu);
}

ViewControls::~ViewControls() = default;

void ViewControls::apply(const HostOptions& options)
{
    ViewOptions::Values values = m_options.values();
    // Only the groups flagged as given override the saved ones; colour map and reversal travel
    // together, as do the three range values.
    if (options.colorMapGiven) {
        values.colorMap = options.view.colorMap;
        values.reversed = options.view.reversed;
    }
    if (options.rangeGiven) {
        values.rangeMode = options.view.rangeMode;
        values.rangeLow = options.view.rangeLow;
        values.rangeHigh = options.view.rangeHigh;
    }
    if (options.equalScaleGiven) {
        values.equalScale = options.view.equalScale;
        // An equal scale that is given counts as the user's choice, so decideEqualScale no longer
        // overrides it.
        values.equalScaleChosen = true;
    }
    if (options.scaleBarGiven)
        values.scaleBar = options.view.scaleBar;
    if (options.scaleBarUnitGiven)
        values.scaleBarUnit = options.view.scaleBarUnit;
    m_options.setValues(values);
}

void ViewControls::decideEqualScale(bool sameScale)
{
    // Kept even when the user has chosen, so turning "Equal scale by the columns" back on can
    // apply it at once.
    m_sameScale = sameScale;
    ViewOptions::Values values = m_options.values();
    if (values.equalScaleChosen)
        return;
    values.equalScale = sameScale;
    m_options.setValues(values);
}

bool ViewControls::askScaleBarUnit()
{
    bool ok = false;
    const QString unit = QInputDialog::getText(
        m_window, QStringLiteral("Scale bar unit"),
        QStringLiteral("Unit of the map's X and Y (empty: from the column names, such as x_um):"), QLineEdit::Normal,
        m_options.values().scaleBarUnit, &ok);
    // Cancelling the dialog leaves the options as they were.
    if (!ok)
        return false;
    ViewOptions::Values values = m_options.values();
    // An empty unit is allowed: the unit then comes from the column names.
    values.scaleBarUnit = unit.trimmed();
    const QString problem = AxisUnit::check(values.scaleBarUnit);
    if (!problem.isEmpty()) {
        QMessageBox::critical(m_window, QStringLiteral("Scale bar unit"),
                              QStringLiteral("\"%1\" cannot label the scale bar: %2.").arg(unit, problem),
                              QMessageBox::Ok);
        return false;
    }
    // A unit is asked for to see the bar.
    if (!values.scaleBarUnit.isEmpty())
        values.scaleBar = true;
    // Returns what setValues reports for the new values.
    return m_options.setValues(values);
}

void ViewControls::registerIn(DIContainer& container)
{
    // Registers the member object itself, so its address stays valid as long as this ViewControls
    // exists.
    container.entry(type_name<ViewOptions>(), true).object = &m_options;
}

void ViewControls::fillMenu(QMenu* menu, QWidget* window)
{
    m_window = window;
    // The entries' tool tips say what they do, and the scale bar's why a map has none.
    menu->setToolTipsVisible(true);
    QMenu* maps = menu->addMenu(QStringLiteral("Colour &map"));
    // A QActionGroup is exclusive by default, so one colour map is checked at a time.
    m_mapGroup = new QActionGroup(maps);
    for (const QString& name : ColorMap::names()) {
        QAction* action = maps->addAction(name);
        action->setCheckable(true);
        action->setData(name);
        m_mapGroup->addAction(action);
        // These use triggered, which setChecked does not emit, so syncMenu can check them without
        // blocking signals.
        connect(action, &QAction::triggered, this, [this, name] {
            ViewOptions::Values values = m_options.values();
            values.colorMap = name;
            m_options.setValues(values);
        });
    }
    m_reversed = menu->addAction(QStringLiteral("&Reversed colours"));
    m_reversed->setCheckable(true);
    m_reversed->setToolTip(QStringLiteral("Run the colour map from its high end to its low end"));
    connect(m_reversed, &QAction::toggled, this, [this](bool on) {
        ViewOptions::Values values = m_options.values();
        values.reversed = on;
        m_options.setValues(values);
    });
    m_equalScale = menu->addAction(QStringLiteral("&Equal scale"));
    m_equalScale->setCheckable(true);
    m_equalScale->setToolTip(QStringLiteral("One unit as long on X as on Y, so that cells stay square"));
    connect(m_equalScale, &QAction::toggled, this, [this](bool on) {
        ViewOptions::Values values = m_options.values();
        values.equalScale = on;
        values.equalScaleChosen = true;
        m_options.setValues(values);
    });
    m_equalScaleByColumns = menu->addAction(QStringLiteral("Equal scale by the &columns"));
    m_equalScaleByColumns->setCheckable(true);
    m_equalScaleByColumns->setToolTip(QStringLiteral("Let each map's columns decide: square cells when X and Y share "
                                                     "a unit (x_um and y_um) or both hold whole numbers"));
    connect(m_equalScaleByColumns, &QAction::toggled, this, [this](bool on) {
        ViewOptions::Values values = m_options.values();
        // Turning the columns' choice on clears equalScaleChosen and, once decideEqualScale has
        // run, applies its answer at once; turning it off keeps the current scale as the user's
        // choice.
        values.equalScaleChosen = !on;
        if (on && m_sameScale)
            values.equalScale = *m_sameScale;
        m_options.setValues(values);
    });
    m_scaleBar = menu->addAction(QStringLiteral("Scale &bar"));
    m_scaleBar->setCheckable(true);
    connect(m_scaleBar, &QAction::toggled, this, [this](bool on) {
        ViewOptions::Values values = m_options.values();
        values.scaleBar = on;
        m_options.setValues(values);
    });
    // Triggering this entry runs askScaleBarUnit, which can also turn the bar on.
    QAction* unit = menu->addAction(QStringLiteral("Scale bar &unit..."), this, &ViewControls::askScaleBarUnit);
    unit->setToolTip(QStringLiteral("The unit of X and Y, when their column names do not give it"));
    m_gridOver = menu->addAction(QStringLiteral("&Grid over the map"));
    m_gridOver->setCheckable(true);
    m_gridOver->setToolTip(QStringLiteral("Draw the grid lines over the cells instead of beneath them"));
    connect(m_gridOver, &QAction::toggled, this, [this](bool on) {
        ViewOptions::Values values = m_options.values();
        values.gridOver = on;
        m_options.setValues(values);
    });
    menu->addSeparator();
    QAction* colors = menu->addAction(QStringLiteral("&Colours..."), this, &ViewControls::showColorsDialog);
    colors->setToolTip(QStringLiteral("Colour map and range of the map's colours"));
    syncMenu();
}

void ViewControls::syncMenu()
{
    // Does nothing until fillMenu has created the actions.
    if (!m_mapGroup)
        return;
    const ViewOptions::Values values = m_options.values();
    for (QAction* action : m_mapGroup->actions())
        action->setChecked(action->data().toString() == values.colorMap);
    // Signals are blocked while checking, else each toggled handler would call setValues again
    // with the values being shown.
    const QSignalBlocker blockReversed(m_reversed);
    m_reversed->setChecked(values.reversed);
    const QSignalBlocker blockEqual(m_equalScale);
    m_equalScale->setChecked(values.equalScale);
    const QSignalBlocker blockByColumns(m_equalScaleByColumns);
    m_equalScaleByColumns->setChecked(!values.equalScaleChosen);
    const QSignalBlocker blockGrid(m_gridOver);
    m_gridOver->setChecked(values.gridOver);
    const QSignalBlocker blockScaleBar(m_scaleBar);
    m_scaleBar->setChecked(values.scaleBar);

    const QString x = m_options.reportedXColumn();
    const QString y = m_options.reportedYColumn();
    // The unit the scale bar would use: the one set, or one shared by the X and Y column names.
    const QString unit = values.scaleBarUnitFor(x, y);
    // Three tool tips: no map reported yet, a map without a shared unit, or the unit the bar will
    // show.
    if (x.isEmpty() && y.isEmpty() && unit.isEmpty()) {
        m_scaleBar->setToolTip(QStringLiteral("A bar of 1, 2 or 5 x 10^k units in the map's lower right corner, "
                                              "when X and Y share a unit (x_um and y_um) or you set one"));
    } else if (unit.isEmpty()) {
        m_scaleBar->setToolTip(QStringLiteral("No scale bar for this map: %1; set one with Scale bar unit...")
                                   .arg(AxisUnit::noSharedUnitText(x, y)));
    } else {
        m_scaleBar->setToolTip(
            QStringLiteral("A bar of 1, 2 or 5 x 10^k %1 in the map's lower right corner").arg(unit));
    }
}

ColorsDialog* ViewControls::showColorsDialog()
{
    // The first call creates the dialog; later calls refresh the open one with the current values.
    if (!m_dialog) {
        m_dialog = new ColorsDialog(&m_options, m_window);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        m_dialog->setValues(m_options.values());
    }
    if (m_valueSource)
        m_dialog->setColumnValues(m_valueSource());
    m_dialog->show();
    m_dialog->raise();
    return m_dialog;
}
