#include "charts/Legend.h"

#include "charts/ColorbarGraphicsWidget.h"
#include "charts/GraphicsTextWidget.h"
#include "charts/ScatterPointGraphicsWidget.h"

#include <QGraphicsLinearLayout>

namespace Charts {

namespace {

// The label of an entry starts this far right of the entry's left edge.
constexpr double EntryLabelOffset = 15.0;

} // namespace

Legend::Legend(QGraphicsItem* parent)
    : QGraphicsWidget(parent)
    , m_title(new GraphicsTextWidget(this))
    , m_layout(new QGraphicsLinearLayout(Qt::Vertical))
    , m_more(new GraphicsTextWidget(this))
    , m_note(new GraphicsTextWidget(this))
{
    m_layout->addItem(m_title);
    m_layout->setAlignment(m_title, Qt::AlignCenter);
    setLayout(m_layout);
    // Never wider than its texts: room to spare belongs to the chart's viewport.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_more->hide();
    m_note->setText(QString());
    m_note->hide();
    m_used = baseHeight();
}

void Legend::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString Legend::title() const
{
    return m_title->text();
}

double Legend::baseHeight() const
{
    qreal left = 0, top = 0, right = 0, bottom = 0;
    m_layout->getContentsMargins(&left, &top, &right, &bottom);
    return top + bottom + lineHeight(m_title);
}

double Legend::lineHeight(QGraphicsWidget* item) const
{
    return item->effectiveSizeHint(Qt::PreferredSize).height() + m_layout->spacing();
}

ColorbarGraphicsWidget* Legend::addColorbar()
{
    auto* colorbar = new ColorbarGraphicsWidget(this);
    // Items added after setFont look like the ones before.
    colorbar->setFont(font());
    m_colorbars.append(colorbar);
    m_items.append(colorbar);
    place(colorbar, false);
    return colorbar;
}

void Legend::addEntry(const ScatterPoint& point)
{
    auto* entry = new ScatterPointGraphicsWidget(this);
    entry->setFont(font());
    entry->labelWidget()->setElideWidth(m_entryElideWidth);
    entry->setPoint(point);
    m_entries.append(entry);
    m_items.append(entry);
    place(entry, true);
}

void Legend::place(QGraphicsWidget* item, bool isEntry)
{
    // Bars always show; an entry only while it fits with room left for the "more" line (whether
    // more entries follow is not known yet) and the note.
    const double height = lineHeight(item);
    if (isEntry && limited()) {
        const double reserve = lineHeight(m_more) + (m_note->isVisible() ? lineHeight(m_note) : 0.0);
        if (m_hidden > 0 || m_used + height + reserve > m_available.height()) {
            item->hide();
            ++m_hidden;
            updateTail();
            return;
        }
    }
    m_layout->insertItem(m_layout->count() - (m_more->isVisible() ? 1 : 0) - (m_note->isVisible() ? 1 : 0), item);
    m_layout->setAlignment(item, Qt::AlignLeft);
    m_used += height;
}

void Legend::updateTail()
{
    const bool more = m_hidden > 0;
    if (more)
        m_more->setText(QStringLiteral("... and %1 more").arg(m_hidden));
    if (more != m_more->isVisible()) {
        m_more->setVisible(more);
        if (more) {
            m_layout->insertItem(m_layout->count() - (m_note->isVisible() ? 1 : 0), m_more);
            m_layout->setAlignment(m_more, Qt::AlignLeft);
        } else {
            m_layout->removeItem(m_more);
        }
    }
}

void Legend::setNote(const QString& note)
{
    m_note->setText(note);
    const bool show = !note.isEmpty();
    if (show == m_note->isVisible())
        return;
    m_note->setVisible(show);
    if (show) {
        m_layout->addItem(m_note);
        m_layout->setAlignment(m_note, Qt::AlignLeft);
    } else {
        m_layout->removeItem(m_note);
    }
    if (limited())
        relayout();
}

QString Legend::note() const
{
    return m_note->text();
}

void Legend::setFont(const QFont& font)
{
    QGraphicsWidget::setFont(font);
    m_title->setFont(font);
    m_more->setFont(font);
    m_note->setFont(font);
    for (ScatterPointGraphicsWidget* entry : qAsConst(m_entries))
        entry->setFont(font);
    for (ColorbarGraphicsWidget* colorbar : qAsConst(m_colorbars))
        colorbar->setFont(font);
    relayout();
}

void Legend::setAvailableSize(const QSizeF& size)
{
    if (size == m_available)
        return;
    m_available = size;
    relayout();
}

void Legend::applyWidths()
{
    qreal left = 0, top = 0, right = 0, bottom = 0;
    m_layout->getContentsMargins(&left, &top, &right, &bottom);
    const double width = limited() ? m_available.width() - left - right : 0.0;
    m_title->setElideWidth(width);
    m_more->setElideWidth(width);
    m_note->setElideWidth(width);
    m_entryElideWidth = limited() ? width - EntryLabelOffset : 0.0;
    for (ScatterPointGraphicsWidget* entry : qAsConst(m_entries)) {
        entry->labelWidget()->setElideWidth(m_entryElideWidth);
        // The label is placed by hand, not by a layout: the entry's size follows it only when told.
        static_cast<QGraphicsLayoutItem*>(entry)->updateGeometry();
    }
}

void Legend::relayout()
{
    applyWidths();
    // Everything but the title leaves the layout and comes back in order as far as it fits.
    while (m_layout->count() > 1)
        m_layout->removeAt(m_layout->count() - 1);
    const bool note = !m_note->text().isEmpty();
    m_note->setVisible(false);
    m_more->setVisible(false);
    m_hidden = 0;
    m_used = baseHeight();
    if (note) {
        m_layout->addItem(m_note);
        m_layout->setAlignment(m_note, Qt::AlignLeft);
        m_note->setVisible(true);
    }
    for (QGraphicsWidget* item : qAsConst(m_items)) {
        item->show();
        place(item, !qobject_cast<ColorbarGraphicsWidget*>(item));
    }
    updateGeometry();
}

} // namespace Charts
