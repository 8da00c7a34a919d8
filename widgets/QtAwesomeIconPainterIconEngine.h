#pragma once

#include "data/PlatformExport.h"

#include <QIconEngine>
#include <QVariantMap>

class QtAwesome;
class QtAwesomeIconPainter;

// The engine behind QtAwesome's icons: renders the glyph anew through the glyph painter on
// every request, at any size and in any mode. Owned by its QIcon; the service and the glyph
// painter are not owned and must outlive it.
class PLATFORM_EXPORT QtAwesomeIconPainterIconEngine : public QIconEngine
{
public:
    QtAwesomeIconPainterIconEngine(QtAwesome* awesome, QtAwesomeIconPainter* painter, const QVariantMap& options);
    ~QtAwesomeIconPainterIconEngine() override;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    // A transparent pixmap of the size with the glyph painted over it.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

    QVariantMap options() const { return m_options; }

private:
    QtAwesome* m_awesome;                 // not owned
    QtAwesomeIconPainter* m_glyphPainter; // not owned
    QVariantMap m_options;
};
