#pragma once

#include "data/PlatformExport.h"

#include <QIcon>
#include <QVariantMap>

class QPainter;
class QRect;
class QtAwesome;

// Draws one glyph of the icon font into a rectangle. The host supplies the implementation; the
// icons made by QtAwesome call it whenever they are painted.
class PLATFORM_EXPORT QtAwesomeIconPainter
{
public:
    virtual ~QtAwesomeIconPainter() = default;

    // The options hold the glyph text per mode and state ("text", "text-off", ...) and whatever
    // drawing options the painter understands ("color", "color-off", ...).
    virtual void paint(QtAwesome* awesome, QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state,
                       const QVariantMap& options) = 0;
};
