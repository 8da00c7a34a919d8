#include "host/window/ViewControls.h"

#include "data/ColorMap.h"
#include "host/session/HostOptions.h"
#include "host/window/ColorsDialog.h"
#include "plugin/DIContainer.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSettings>

const QString ViewControls::settingsKey = QStringLiteral("viewOptions");

ViewControls::ViewControls(QObject* parent)
    : QObject(parent)
{
    m_options.setValues(ViewOptions::fromVariantMap(QSettings().value(settingsKey).toMap()));
    connect(&m_options, &ViewOptions::changed, this, [this] {
        QSettings().setValue(settingsKey, ViewOptions::toVariantMap(m_options.values()));
        syncMenu();
    });
}

ViewControls::~ViewControls() = default;

void ViewControls::apply(const HostOptions& options)
{
    ViewOptions::Values values = m_options.values();
    if (options.colorMapGiven) {
        values.colorMap = options.view.colorMap;
        values.reversed = options.view.reversed;
    }
    if (options.rangeGiven) {
        values.rangeMode = options.view.rangeMode;
        values.rangeLow = options.view.rangeLow;
        values.rangeHigh = options.view.rangeHigh;
    }
    if (options.equalScaleGiven)
        values.equalScale = options.view.equalScale;
    m_options.setValues(values);
}

void ViewControls::registerIn(DIContainer& container)
{
    container.entry(type_name<ViewOptions>(), true).object = &m_options;
}

void ViewControls::fillMenu(QMenu* menu, QWidget* window)
{
    m_window = window;
    QMenu* maps = menu->addMenu(QStringLiteral("Colour &map"));
    m_mapGroup = new QActionGroup(maps);
    for (const QString& name : ColorMap::names()) {
        QAction* action = maps->addAction(name);
        action->setCheckable(true);
        action->setData(name);
        m_mapGroup->addAction(action);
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
        m_options.setValues(values);
    });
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
    if (!m_mapGroup)
        return;
    const ViewOptions::Values values = m_options.values();
    for (QAction* action : m_mapGroup->actions())
        action->setChecked(action->data().toString() == values.colorMap);
    const QSignalBlocker blockReversed(m_reversed);
    m_reversed->setChecked(values.reversed);
    const QSignalBlocker blockEqual(m_equalScale);
    m_equalScale->setChecked(values.equalScale);
    const QSignalBlocker blockGrid(m_gridOver);
    m_gridOver->setChecked(values.gridOver);
}

ColorsDialog* ViewControls::showColorsDialog()
{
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
