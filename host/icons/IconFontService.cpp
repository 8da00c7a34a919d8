#include "host/icons/IconFontService.h"

#include "host/icons/GlyphIconPainter.h"

#include "plugin/DIContainer.h"
#include "widgets/QtAwesome.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QStringList>

// Outside any namespace: the resource macro declares the initialiser where it stands. The host's
// own resources (the window icon of its dialogs) ship in this library.
static void initHostResources()
{
    Q_INIT_RESOURCE(icons);
}

IconFontService::IconFontService(const QString& fontPath)
    : m_painter(std::make_unique<GlyphIconPainter>())
    , m_awesome(std::make_unique<QtAwesome>())
{
    initHostResources();

    m_fontId = QFontDatabase::addApplicationFont(fontPath);
    const QStringList families = m_fontId >= 0 ? QFontDatabase::applicationFontFamilies(m_fontId) : QStringList();
    if (families.isEmpty()) {
        m_error = QStringLiteral("Cannot load the icon font from %1").arg(fontPath);
        if (m_fontId >= 0)
            QFontDatabase::removeApplicationFont(m_fontId);
        m_fontId = -1;
    } else {
        m_awesome->setFontFamily(families.first());
    }

    m_awesome->setGlyphPainter(m_painter.get());
    // Glyphs follow the application's palette. Active and selected glyphs get no colours of
    // their own, so they borrow whatever colours an icon was given for the normal mode.
    const QPalette palette = QGuiApplication::palette();
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::WindowText);
    m_awesome->setDefaultOption(QStringLiteral("color"), text);
    m_awesome->setDefaultOption(QStringLiteral("color-off"), text);
    m_awesome->setDefaultOption(QStringLiteral("color-disabled"), disabled);
    m_awesome->setDefaultOption(QStringLiteral("color-disabled-off"), disabled);
    m_awesome->setDefaultOption(QStringLiteral("scale-factor"), 0.9);
}

IconFontService::~IconFontService()
{
    if (m_fontId >= 0)
        QFontDatabase::removeApplicationFont(m_fontId);
}

QString IconFontService::defaultFontPath()
{
    // The font is a resource of the plug-in: it is there once the plug-in is loaded.
    return QStringLiteral(":/fonts/fontawesome-4.7.0.ttf");
}

void IconFontService::registerIn(DIContainer& container) const
{
    container.entry(type_name<QtAwesome>(), true).object = m_awesome.get();
}
