/*
 * Paints one glyph icon. textFor and colorFor each build a list of option keys from the most
 * specific to the least, from mode and state, and take the first usable value. paint() combines
 * them with the scale factor and an optional animation, and draws the text centred in the
 * rectangle.
 */
#include "host/icons/GlyphIconPainter.h"

#include "widgets/QtAwesome.h"
#include "widgets/QtAwesomeAnimation.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QStringList>

namespace {

// Used when "scale-factor" is missing or not positive.
constexpr double DefaultScale = 0.9;

QString modeSuffix(QIcon::Mode mode)
{
    switch (mode) {
    case QIcon::Active:
        return QStringLiteral("-active");
    case QIcon::Selected:
        return QStringLiteral("-selected");
    case QIcon::Disabled:
        return QStringLiteral("-disabled");
    case QIcon::Normal:
        // Normal mode adds no suffix, so its keys are the bare "color" and "text".
        break;
    }
    return QString();
}

QString stateSuffix(QIcon::State state)
{
    // Only Off is marked; On uses the key with no suffix.
    return state == QIcon::Off ? QStringLiteral("-off") : QString();
}

// The first of the keys present in the options whose value is a valid colour.
QColor firstColor(const QVariantMap& options, const QStringList& keys)
{
    for (const QString& key : keys) {
        const QVariant value = options.value(key);
        if (!value.isValid())
            continue;
        // A present value that does not convert to a valid colour is skipped, so the next key is
        // tried.
        const QColor color = value.value<QColor>();
        if (color.isValid())
            return color;
    }
    return QColor();
}

} // namespace

QColor GlyphIconPainter::colorFor(const QVariantMap& options, QIcon::Mode mode, QIcon::State state)
{
    const QString base = QStringLiteral("color");
    const QString modeKey = base + modeSuffix(mode);
    // Selected and Off give the keys "color-selected-off", "color-selected", "color-off", then
    // "color".
    QStringList keys{modeKey + stateSuffix(state), modeKey};
    // Active and selected glyphs look normal unless told otherwise; a disabled one must look
    // disabled, so it never borrows the normal colour.
    if (mode != QIcon::Disabled)
        keys << base + stateSuffix(state) << base;
    // In Normal mode the mode keys and the base keys are the same, so the duplicates are dropped.
    keys.removeDuplicates();

    const QColor color = firstColor(options, keys);
    if (color.isValid())
        return color;
    return QGuiApplication::palette().color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                            QPalette::WindowText);
}

QString GlyphIconPainter::textFor(const QVariantMap& options, QIcon::Mode mode, QIcon::State state)
{
    // Disabled icons show the normal glyph.
    const QString modeKey = QStringLiteral("text") + (mode == QIcon::Disabled ? QString() : modeSuffix(mode));
    // Active and Off try "text-active-off", "text-active", then "text"; Disabled and Off try
    // "text-off" and "text".
    for (const QString& key : {modeKey + stateSuffix(state), modeKey, QStringLiteral("text")}) {
        const QString text = options.value(key).toString();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

void GlyphIconPainter::paint(QtAwesome* awesome, QPainter* painter, const QRect& rect, QIcon::Mode mode,
                             QIcon::State state, const QVariantMap& options)
{
    const QString text = textFor(options, mode, state);
    // Nothing is drawn without a glyph, a painter, the service or a non-empty rectangle.
    if (!awesome || !painter || text.isEmpty() || rect.isEmpty())
        return;

    double scale = options.value(QStringLiteral("scale-factor")).toDouble();
    // A missing key reads as 0, and the negated test also rejects NaN, so both fall back to
    // DefaultScale.
    if (!(scale > 0))
        scale = DefaultScale;

    // The animation's setup, the pen and the font are undone by restore(), so the caller's painter
    // is left as it was.
    painter->save();
    if (auto* animation = options.value(QStringLiteral("animation")).value<QtAwesomeAnimation*>())
        animation->setup(*painter, rect);
    painter->setPen(colorFor(options, mode, state));
    // A rectangle 20 high with scale 0.9 passes qRound(18.0), which is 18, to font().
    painter->setFont(awesome->font(qRound(rect.height() * scale)));
    painter->drawText(rect, Qt::AlignCenter, text);
    painter->restore();
}
