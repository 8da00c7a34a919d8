/*
 * Builds glyph icons from a code point and options. It merges the default options with the
 * per-call ones and forces the glyph text into every text option. The result goes to an icon
 * engine that calls the glyph painter each time the icon is painted. Fonts come from the stored
 * family, and names are resolved through the generated name table.
 */
#include "widgets/QtAwesome.h"

#include "widgets/QtAwesomeIconPainterIconEngine.h"
#include "widgets/QtAwesomeNames.h"

#include <QStringList>

QtAwesome::QtAwesome(QObject* parent)
    : QObject(parent)
{
}

QtAwesome::~QtAwesome() = default;

void QtAwesome::setFontFamily(const QString& family)
{
    m_fontFamily = family;
}

QFont QtAwesome::font(int pixelSize) const
{
    QFont font(m_fontFamily);
    // The size is held to at least 1 pixel because QFont ignores pixel sizes below 1.
    font.setPixelSize(qMax(1, pixelSize));
    // Glyphs must never be replaced by a look-alike from another family.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void QtAwesome::setDefaultOption(const QString& name, const QVariant& value)
{
    m_defaultOptions.insert(name, value);
}

QIcon QtAwesome::icon(int character, const QVariantMap& options)
{
    QVariantMap merged = m_defaultOptions;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        merged.insert(it.key(), it.value());

    // Code points above the basic plane would need two UTF-16 units; the font has none.
    const QString text(QChar(static_cast<ushort>(character)));
    static const QStringList textKeys{QStringLiteral("text"),          QStringLiteral("text-off"),
                                      QStringLiteral("text-selected"), QStringLiteral("text-selected-off"),
                                      QStringLiteral("text-active"),   QStringLiteral("text-active-off")};
    for (const QString& key : textKeys)
        merged.insert(key, text);

    // The engine receives the painter as it is set now, so a later setGlyphPainter does not change
    // icons already made.
    return QIcon(new QtAwesomeIconPainterIconEngine(this, m_glyphPainter, merged));
}

QIcon QtAwesome::iconNamed(const QString& name, const QVariantMap& options)
{
    const int character = QtAwesomeNames::character(name);
    // A result of -1 means the name is not in the table.
    if (character < 0)
        return QIcon();
    return icon(character, options);
}
