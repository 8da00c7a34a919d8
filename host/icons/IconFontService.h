#pragma once

#include <QString>

#include <memory>

class DIContainer;
class GlyphIconPainter;
class QtAwesome;

// The host's icon font service: loads the icon font from the plug-in's resources, keeps the
// QtAwesome object with its glyph painter and default options, and registers it in a
// dependency container under QtAwesome's interface name. Owns the service and the painter;
// it must outlive every container it registered in and every icon made from it.
// Needs a QGuiApplication.
class IconFontService
{
public:
    explicit IconFontService(const QString& fontPath = defaultFontPath());
    ~IconFontService();
    IconFontService(const IconFontService&) = delete;
    IconFontService& operator=(const IconFontService&) = delete;

    // The icon font compiled into the plug-in.
    static QString defaultFontPath();

    // Whether the font was loaded; when not, icons still work but show no glyphs.
    bool isLoaded() const { return m_fontId >= 0; }
    QString errorString() const { return m_error; }

    QtAwesome* awesome() const { return m_awesome.get(); }

    // Registers the service, replacing any service of the same interface.
    void registerIn(DIContainer& container) const;

private:
    int m_fontId = -1;
    QString m_error;
    std::unique_ptr<GlyphIconPainter> m_painter;
    std::unique_ptr<QtAwesome> m_awesome;
};
