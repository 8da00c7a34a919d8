#pragma once

#include "charts/ScatterPoint.h"

#include <QGraphicsWidget>
#include <QList>
#include <QSizeF>

class QGraphicsLinearLayout;

namespace Charts {

class ColorbarGraphicsWidget;
class GraphicsTextWidget;
class ScatterPointGraphicsWidget;

// A titled column of colour bars and marker entries, in the order they were added. Owns all of
// them as child items.
//
// Given an available size (the chart gives each legend its share), the legend never grows
// beyond it: texts are elided to the width, and the entries that do not fit below the others
// are hidden and counted in a last line, "... and N more". They stay in entries().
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

    // A line of text under the entries (for example that colours repeat); empty removes it.
    void setNote(const QString& note);
    QString note() const;

    // The legend's own font, its title's, and every entry's and bar's.
    void setFont(const QFont& font);

    // The most room the legend may take; an empty size (the default) means no limit.
    void setAvailableSize(const QSizeF& size);
    QSizeF availableSize() const { return m_available; }

    const QList<ColorbarGraphicsWidget*>& colorbars() const { return m_colorbars; }
    const QList<ScatterPointGraphicsWidget*>& entries() const { return m_entries; }
    // The entries left out for want of room.
    int hiddenEntryCount() const { return m_hidden; }
    // The "... and N more" line, shown while entries are hidden.
    GraphicsTextWidget* moreWidget() const { return m_more; }
    GraphicsTextWidget* noteWidget() const { return m_note; }

private:
    bool limited() const { return m_available.width() > 0 && m_available.height() > 0; }
    double lineHeight(QGraphicsWidget* item) const;
    // The margins and the title.
    double baseHeight() const;
    // Appends a bar or entry in add order, or hides it when the room is used up.
    void place(QGraphicsWidget* item, bool isEntry);
    void updateTail();
    void relayout();
    void applyWidths();

    GraphicsTextWidget* m_title;
    QGraphicsLinearLayout* m_layout;
    QList<ColorbarGraphicsWidget*> m_colorbars;
    QList<ScatterPointGraphicsWidget*> m_entries;
    QList<QGraphicsWidget*> m_items; // bars and entries in the order they were added
    GraphicsTextWidget* m_more;      // in the layout only while entries are hidden
    GraphicsTextWidget* m_note;      // in the layout only while there is a note
    QSizeF m_available;
    double m_entryElideWidth = 0.0;
    double m_used = 0.0; // height taken by the title and the shown items, spacing included
    int m_hidden = 0;
};

} // namespace Charts
