/*
 * Wraps a glyph painter as a QIcon engine. paint() forwards the rectangle, mode and state together
 * with the stored options. pixmap() paints into a fresh transparent pixmap through paint().
 * clone() copies the two pointers and the options, so copies of an icon share one painter.
 */
#include "widgets/QtAwesomeIconPainterIconEngine.h"

#include "widgets/QtAwesomeIconPainter.h"

#include <QPainter>
#include <QPixmap>

QtAwesomeIconPainterIconEngine::QtAwesomeIconPainterIconEngine(QtAwesome* awesome, QtAwesomeIconPainter* painter,
                                                               const QVariantMap& options)
    : m_awesome(awesome)
    , m_glyphPainter(painter)
    , m_options(options)
{
}

QtAwesomeIconPainterIconEngine::~QtAwesomeIconPainterIconEngine() = default;

void QtAwesomeIconPainterIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // With no painter set, the icon stays blank.
    if (m_glyphPainter)
        m_glyphPainter->paint(m_awesome, painter, rect, mode, state, m_options);
}

QPixmap QtAwesomeIconPainterIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    // A painter cannot open an empty pixmap.
    if (size.isEmpty())
        return QPixmap();
    QPixmap pixmap(size);
    // The pixmap is filled first because a new QPixmap's content is undefined.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
}

QIconEngine* QtAwesomeIconPainterIconEngine::clone() const
{
    return new QtAwesomeIconPainterIconEngine(m_awesome, m_glyphPainter, m_options);
}
