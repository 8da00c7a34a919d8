#pragma once

#include "data/PlatformExport.h"

#include <QFont>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QtAwesomeIconPainter;

// The icon font service: turns a Font Awesome 4.7 code point and a map of drawing options into
// an icon that its glyph painter paints on demand. The host creates, fills and registers it;
// widgets fetch it from their dependency container.
class PLATFORM_EXPORT QtAwesome : public QObject
{
    Q_OBJECT
public:
    explicit QtAwesome(QObject* parent = nullptr);
    ~QtAwesome() override;

    // The family the glyph painter draws with; empty until the host has loaded the font.
    void setFontFamily(const QString& family);
    QString fontFamily() const { return m_fontFamily; }
    // The icon font at a size in pixels.
    QFont font(int pixelSize) const;

    // Options every icon starts from; the options given to icon() override them key by key.
    void setDefaultOption(const QString& name, const QVariant& value);
    QVariant defaultOption(const QString& name) const { return m_defaultOptions.value(name); }
    QVariantMap defaultOptions() const { return m_defaultOptions; }

    // Not owned. It must outlive every icon made while it is set; without one icons paint nothing.
    void setGlyphPainter(QtAwesomeIconPainter* painter) { m_glyphPainter = painter; }
    QtAwesomeIconPainter* glyphPainter() const { return m_glyphPainter; }

    // An icon of the glyph at the code point. The six text options ("text", "text-off",
    // "text-selected", "text-selected-off", "text-active", "text-active-off") always hold that
    // glyph, whatever the defaults or the given options say.
    QIcon icon(int character, const QVariantMap& options = QVariantMap());
    // The same by Font Awesome name with the hyphens removed ("eyeslash"); a null icon for a name
    // the font does not have.
    QIcon iconNamed(const QString& name, const QVariantMap& options = QVariantMap());

private:
    QVariantMap m_defaultOptions;
    QtAwesomeIconPainter* m_glyphPainter = nullptr; // not owned
    QString m_fontFamily;
};
