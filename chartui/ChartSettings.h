#pragma once

#include "chartui/ChartPlotModel.h"

#include <QDialog>
#include <QIcon>

#include <functional>
#include <memory>

class DIContainer;
class QtAwesome;

namespace Charts {
class ChartXY;
}

namespace Ui {
class ChartSettings;
}

// The modal dialog behind a chart's "Chart settings" action: cursor information, the fonts of
// the title, axes and legends, and the order, visibility and colour of the plot layers. Every
// change goes to the chart at once; there is no apply step and closing undoes nothing.
//
// The chart and the dependency container are not owned; the layer model is the dialog's child.
class ChartSettings : public QDialog
{
    Q_OBJECT
public:
    // The chart must not be null. Throws what the container throws when it holds no icon service (std::runtime_error
    // for an unregistered interface, std::logic_error for a registered one without a service). A null container means
    // the process-wide default container.
    ChartSettings(Charts::ChartXY* chart, DIContainer* dependencyInjector, QWidget* parent = nullptr);
    ~ChartSettings() override;

    // What the "Chart settings" action does: runs a new dialog for the chart modally and
    // releases it afterwards. A dialog that cannot be built (no icon service) is reported to the
    // user in a message box instead and false is returned; the chart is left as it was.
    static bool openFor(Charts::ChartXY* chart, DIContainer* dependencyInjector, QWidget* parent);

private slots:
    void updateButtons();
    void moveTop();
    void moveUp();
    void moveDown();
    void moveBottom();
    void hideUnhide();
    void changeColor();

private:
    void showLayerMenu(const QPoint& pos);
    void moveCurrent(ChartPlotModel::MoveMode mode);
    // Asks for a font starting from `initial` and hands an accepted one to `apply`; a cancelled
    // dialog changes nothing.
    void changeFont(const QString& title, const QFont& initial, const std::function<void(const QFont&)>& apply);
    void changeTitleFont();

    std::unique_ptr<Ui::ChartSettings> ui;
    QIcon hideIcon;
    QIcon showIcon;
    DIContainer* m_dependencyInjector; // not owned
    Charts::ChartXY* chart;            // not owned
    ChartPlotModel* m_model;           // child
    QtAwesome* m_iconPainter;          // not owned; the container's service
};
