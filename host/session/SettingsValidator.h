#pragma once

#include "host/session/SettingsFile.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Checks every stored node setting before it reaches the node: a settings file, the settings
// kept between starts and the command line's values. A value that fails is left out (the node
// keeps its previous one) and named in a refusal that a user can read; a document that fails
// (unreadable, too large, not JSON, another node type) is refused whole.
class SettingsValidator
{
public:
    // The range of the form's scale boxes.
    static constexpr double minimumScale = 0.0001;
    static constexpr double maximumScale = 1000.0;
    static const QString nodeType;

    struct Outcome
    {
        SettingsFile::Values accepted; // the values that passed, in their order
        QString documentError;         // non-empty: the whole document was refused
        QStringList refusals;          // one sentence per refused value: its key, value and why

        bool ok() const { return documentError.isEmpty() && refusals.isEmpty(); }
        // The document's error, or the refusals joined into one line.
        QString message() const;
    };

    // Why the value cannot be given to the node under `key`; empty when it can. Keys the node
    // does not know pass: the node ignores them.
    static QString problem(const QString& key, const QVariant& value);
    // A scale given as text or as a number: the number when it is finite and within the
    // form's range, else NaN.
    static double scale(const QVariant& value);

    static Outcome check(const SettingsFile::Values& values);
    // `source` (a file name, or a description) starts every message.
    static Outcome checkDocument(const QByteArray& json, const QString& source);
    static Outcome checkFile(const QString& fileName);

    // How a refused value is quoted in a message: as JSON, cut short when long.
    static QString quoted(const QVariant& value);
};
