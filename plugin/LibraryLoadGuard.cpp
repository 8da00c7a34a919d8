/*
 * Ties the plug-in's resources and icon font to the library's lifetime through a guard object
 * built when the library loads and destroyed when it unloads. The static methods share one
 * file-scope font id, where -1 means not registered, so the font is added at most once until the
 * destructor resets the id.
 */
#include "plugin/LibraryLoadGuard.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

// Outside any namespace: the resource macros declare the initialiser functions where they stand.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

static void cleanupResources()
{
    Q_CLEANUP_RESOURCE(resources);
}

namespace {

int fontId = -1;

bool guiApplicationExists()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Constructed during the library's static initialisation and destroyed when the library unloads,
// so the constructor and destructor run exactly then.
const LibraryLoadGuard loadGuard;

} // namespace

LibraryLoadGuard::LibraryLoadGuard()
{
    initResources();
    ensureIconFont();
}

LibraryLoadGuard::~LibraryLoadGuard()
{
    // Removing the font needs the application font database, so removal is skipped once no
    // QGuiApplication remains; the id is reset either way.
    if (fontId >= 0 && guiApplicationExists())
        QFontDatabase::removeApplicationFont(fontId);
    fontId = -1;
    cleanupResources();
}

QString LibraryLoadGuard::iconFontPath()
{
    return QStringLiteral(":/fonts/fontawesome-4.7.0.ttf");
}

int LibraryLoadGuard::ensureIconFont()
{
    if (fontId < 0 && guiApplicationExists())
        fontId = QFontDatabase::addApplicationFont(iconFontPath());
    return fontId;
}

QString LibraryLoadGuard::iconFontFamily()
{
    const int id = ensureIconFont();
    if (id < 0)
        return QString();
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}
