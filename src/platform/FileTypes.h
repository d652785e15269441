#pragma once

#include <QList>
#include <QString>

// The program's three document types. Dialogs, drops and file creation name a type by its name
// ("qvrydata", "csv", "text"). Linux files carry no type and creator codes; the codes are kept
// here for completeness and written nowhere.
struct FileType
{
    QString Name;
    QString Extensions; // with its leading dot; empty for none
    QString MacType;
    QString MacCreator;
    QString MimeType;
    bool Imported = true;
    QString ConformsTo;
    QString UTI;
};

class FileTypes
{
public:
    // Builds the three types once, in the order text, qvrydata, csv. Later calls do nothing.
    static void _Initialize();

    // Null before _Initialize.
    static const FileType* Text();
    static const FileType* qvrydata();
    static const FileType* csv();
    static QList<const FileType*> all();
    // A registered type by its name (letter case ignored); null when none.
    static const FileType* byName(const QString& name);

    // A file dialog filter for the type, e.g. "CSV files (*.csv)"; empty for an unknown type.
    static QString dialogFilter(const QString& name);
    // Whether a file of that path is of the type (by its extension, letter case ignored).
    static bool matches(const QString& name, const QString& path);
};

// The start-up hook: installs the document types.
void _InitFileTypes();
