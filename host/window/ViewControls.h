#pragma once

#include "data/ViewOptions.h"
#include "host/window/ColorsDialog.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

struct HostOptions;
class DIContainer;
class QActionGroup;
class QAction;
class QMenu;
class QWidget;

// The window's side of the view options: owns the service that the node finds in its container,
// keeps its values with the host's settings (under their own key, apart from the node's
// properties), and offers them in the View menu and the "Colours..." dialog. The scale bar's
// entry says in its tool tip why the current map has none.
class ViewControls : public QObject
{
    Q_OBJECT
public:
    // The QSettings key of the kept values.
    static const QString settingsKey;

    // Starts from the kept values (defaults for any that are missing or unsound).
    explicit ViewControls(QObject* parent = nullptr);
    ~ViewControls() override;

    ViewOptions* options() { return &m_options; }
    // Puts the view options given on the command line over the kept ones.
    void apply(const HostOptions& options);
    // Registers the service under its interface name; the container must not outlive this.
    void registerIn(DIContainer& container);
    // Adds the View menu's entries. The dialog's parent is the given window.
    void fillMenu(QMenu* menu, QWidget* window);
    // The host's rule for the columns of a map: equal scale follows `sameScale` (X and Y share a
    // unit or both hold whole numbers) unless the user chose it. View > Equal scale by the
    // columns gives the choice back to the rule.
    void decideEqualScale(bool sameScale);
    // Asks for the scale bar's unit (empty: from the column names); false when cancelled or
    // refused.
    bool askScaleBarUnit();
    QAction* scaleBarAction() const { return m_scaleBar; }
    // Opens (or raises) the "Colours..." dialog.
    ColorsDialog* showColorsDialog();
    ColorsDialog* colorsDialog() const { return m_dialog; }
    // Where the dialog's histogram gets the colour column's values when it opens.
    void setValueSource(std::function<std::vector<double>()> source) { m_valueSource = std::move(source); }

private:
    void syncMenu();

    ViewOptions m_options;
    QWidget* m_window = nullptr; // not owned
    QActionGroup* m_mapGroup = nullptr;
    QAction* m_reversed = nullptr;
    QAction* m_gridOver = nullptr;
    QAction* m_equalScale = nullptr;
    QAction* m_equalScaleByColumns = nullptr;
    // What the rule said for the last map's columns, for when the user gives the choice back.
    std::optional<bool> m_sameScale;
    QAction* m_scaleBar = nullptr;
    QPointer<ColorsDialog> m_dialog;
    std::function<std::vector<double>()> m_valueSource;
};
