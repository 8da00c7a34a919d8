#include "charts/Legend.h"

#include "charts/ColorbarGraphicsWidget.h"
#include "charts/GraphicsTextWidget.h"
#include "charts/ScatterPointGraphicsWidget.h"

#include <QGraphicsLinearLayout>

namespace Charts {

Legend::Legend(QGraphicsItem* parent)
    : QGraphicsWidget(parent)
    , m_title(new GraphicsTextWidget(this))
    , m_layout(new QGraphicsLinearLayout(Qt::Vertical))
{
    m_layout->addItem(m_title);
    m_layout->setAlignment(m_title, Qt::AlignCenter);
    setLayout(m_layout);
}

void Legend::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString Legend::title() const
{
    return m_title->text();
}

ColorbarGraphicsWidget* Legend::addColorbar()
{
    auto* colorbar = new ColorbarGraphicsWidget(this);
    // Items added after setFont look like the ones before.
    colorbar->setFont(font());
    m_layout->addItem(colorbar);
    m_layout->setAlignment(colorbar, Qt::AlignLeft);
    m_colorbars.append(colorbar);
    return colorbar;
}

void Legend::addEntry(const ScatterPoint& point)
{
    auto* entry = new ScatterPointGraphicsWidget(this);
    entry->setFont(font());
    entry->setPoint(point);
    m_layout->addItem(entry);
    m_layout->setAlignment(entry, Qt::AlignLeft);
    m_entries.append(entry);
}

void Legend::setFont(const QFont& font)
{
    QGraphicsWidget::setFont(font);
    m_title->setFont(font);
    for (ScatterPointGraphicsWidget* entry : qAsConst(m_entries))
        entry->setFont(font);
    for (ColorbarGraphicsWidget* colorbar : qAsConst(m_colorbars))
        colorbar->setFont(font);
}

} // namespace Charts
