#pragma once

#include "charts/ScatterPoint.h"

#include <QGraphicsWidget>
#include <QList>

class QGraphicsLinearLayout;

namespace Charts {

class ColorbarGraphicsWidget;
class GraphicsTextWidget;
class ScatterPointGraphicsWidget;

// A titled column of colour bars and marker entries, in the order they were added. Owns all of
// them as child items.
class Legend : public QGraphicsWidget
{
    Q_OBJECT
public:
    explicit Legend(QGraphicsItem* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    GraphicsTextWidget* titleWidget() const { return m_title; }

    // The new bar is appended below the items already there; the legend keeps ownership.
    ColorbarGraphicsWidget* addColorbar();
    void addEntry(const ScatterPoint& point);

    // The legend's own font, its title's, and every entry's and bar's.
    void setFont(const QFont& font);

    const QList<ColorbarGraphicsWidget*>& colorbars() const { return m_colorbars; }
    const QList<ScatterPointGraphicsWidget*>& entries() const { return m_entries; }

private:
    GraphicsTextWidget* m_title;
    QGraphicsLinearLayout* m_layout;
    QList<ColorbarGraphicsWidget*> m_colorbars;
    QList<ScatterPointGraphicsWidget*> m_entries;
};

} // namespace Charts
