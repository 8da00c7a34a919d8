/*
 * Presents a chart's plots as a single-column list for the settings dialog, with the top of the
 * stack first: row 0 is the last plot of the viewport. Every access maps rows to viewport
 * positions through positionOf, and toggleVisible, setColor and move change the plots themselves,
 * then announce the changed rows.
 */
#include "chartui/ChartPlotModel.h"

#include "charts/ChartXY.h"
#include "charts/GraphicsViewport.h"
#include "charts/Plot.h"
#include "widgets/QtAwesome.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

constexpr int EyeSlash = 0xF070;
constexpr int Eye = 0xF06E;
const QSize GlyphSize(16, 16);

} // namespace

ChartPlotModel::ChartPlotModel(Charts::ChartXY* chart, QtAwesome* iconPainter, QObject* parent)
    : QAbstractListModel(parent)
    , m_iconPainter(iconPainter)
    , m_viewport(chart ? chart->viewport() : nullptr)
{
    // Icons for layers without their own colour are drawn once here; without an icon painter those
    // pixmaps stay null.
    if (m_iconPainter) {
        m_hiddenPixmap = m_iconPainter->icon(EyeSlash).pixmap(GlyphSize);
        m_visiblePixmap = m_iconPainter->icon(Eye).pixmap(GlyphSize);
    }
}

QString ChartPlotModel::kindText(int plotType)
{
    switch (plotType) {
    case Charts::Plot::GRID:
        return tr("Grid");
    case Charts::Plot::LINE:
        return tr("Line");
    case Charts::Plot::MAP:
        return tr("Map");
    case Charts::Plot::SCATTER:
        return tr("Scatter");
    case Charts::Plot::RANGE:
        return tr("Range");
    case Charts::Plot::VERTICAL_LINE:
        return tr("Vertical line");
    case Charts::Plot::LABEL:
        return tr("Label");
    default:
        return QString();
    }
}

int ChartPlotModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows have no children.
    if (parent.isValid() || !m_viewport)
        return 0;
    return m_viewport->plots().size();
}

bool ChartPlotModel::isValidRow(const QModelIndex& index) const
{
    // Rejects indexes of other models and rows at or past the current count.
    return index.isValid() && index.model() == this && index.row() < rowCount();
}

int ChartPlotModel::positionOf(const QModelIndex& index) const
{
    // Rows run from the top down: with 3 plots, row 0 is position 2 and row 2 is position 0.
    return rowCount() - 1 - index.row();
}

Charts::Plot* ChartPlotModel::plotAt(const QModelIndex& index) const
{
    return m_viewport->plots().at(positionOf(index));
}

QVariant ChartPlotModel::data(const QModelIndex& index, int role) const
{
    if (!isValidRow(index))
        return QVariant();
    const Charts::Plot* plot = plotAt(index);

    switch (role) {
    case Qt::DisplayRole:
        return QString(kindText(plot->plotType()) + QLatin1Char(' ') + plot->name());
    case Qt::DecorationRole:
        // A colourable layer's eye is tinted with its own colour in both states; the others use
        // the cached plain pixmaps.
        if (plot->colorable() && m_iconPainter) {
            const QVariantMap options{{QStringLiteral("color"), plot->color()},
                                      {QStringLiteral("color-off"), plot->color()}};
            return m_iconPainter->icon(plot->isVisible() ? Eye : EyeSlash, options).pixmap(GlyphSize);
        }
        return plot->isVisible() ? m_visiblePixmap : m_hiddenPixmap;
    case Qt::BackgroundRole:
        // Hidden layers are shaded with the palette's disabled base colour.
        if (plot->isVisible())
            return QVariant();
        return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Base);
    case VisibleRole:
        return plot->isVisible();
    case ColorableRole:
        return plot->colorable();
    case LayerColorRole:
        return plot->color();
    default:
        return QVariant();
    }
}

QVariant ChartPlotModel::headerData(int section, Qt::Orientation orientation, int) const
{
    if (section == 0 && orientation == Qt::Horizontal)
        return tr("Layer name");
    return QVariant();
}

void ChartPlotModel::toggleVisible(const QModelIndex& index)
{
    if (!isValidRow(index))
        return;
    Charts::Plot* plot = plotAt(index);
    plot->setVisible(!plot->isVisible());
    emit dataChanged(index, index, {Qt::BackgroundRole});
}

void ChartPlotModel::setColor(const QModelIndex& index, const QColor& color)
{
    if (!isValidRow(index))
        return;
    plotAt(index)->setColor(color);
    emit dataChanged(index, index, {LayerColorRole});
}

QModelIndex ChartPlotModel::move(const QModelIndex& index, MoveMode mode)
{
    if (!isValidRow(index))
        return index;
    const int n = rowCount();
    const int p = positionOf(index);
    const bool towardsTop = mode == Top || mode == Up;
    // The top row cannot move up, nor the bottom row down; the index comes back unchanged.
    if ((towardsTop && p == n - 1) || (!towardsTop && p == 0))
        return index;

    int target = 0;
    switch (mode) {
    case Top:
        target = n - 1;
        break;
    case Up:
        target = p + 1;
        break;
    case Down:
        target = p - 1;
        break;
    case Bottom:
        target = 0;
        break;
    }
    // Example: with 4 plots, row 1 is position 2; Up targets 3, so the plot becomes row 0.
    m_viewport->movePlot(p, target);

    const int oldRow = index.row();
    const int newRow = n - 1 - target;
    // Moving shifts every row between the old and the new place, so the whole span is announced.
    emit dataChanged(this->index(qMin(oldRow, newRow)), this->index(qMax(oldRow, newRow)));
    // The index of the moved layer's new row.
    return this->index(newRow);
}
