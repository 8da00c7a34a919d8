#pragma once

#include <QtGlobal>

// Marks what the platform library (dataset types, node framework, node type registry and
// container, icon font service type) shares with the host and the plug-ins that link it. Everything else stays hidden
// (the build's default), so each plug-in keeps its own parts to itself while the process has
// one copy of every platform class, meta-object and singleton.
#if defined(MAPPING_PLATFORM_LIBRARY)
#define PLATFORM_EXPORT Q_DECL_EXPORT
#else
#define PLATFORM_EXPORT Q_DECL_IMPORT
#endif
