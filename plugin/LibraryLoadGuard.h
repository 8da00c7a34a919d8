#pragma once

#include <QString>

// Work done when the plug-in is loaded and undone when it is unloaded: its resources, and the
// icon font from them in the application font database. (The data meta-types belong to the
// platform library, which registers them when it is loaded.) The font needs a
// QGuiApplication; when the library is loaded before one exists (a test executable linking
// the code statically), it is registered on first use instead.
class LibraryLoadGuard
{
public:
    LibraryLoadGuard();
    ~LibraryLoadGuard();

    // The resource path of the compiled-in icon font.
    static QString iconFontPath();
    // Registers the icon font when a QGuiApplication exists and it is not registered yet; returns
    // its font database id, or -1.
    static int ensureIconFont();
    // The family name of the icon font, empty when it could not be registered.
    static QString iconFontFamily();
};
