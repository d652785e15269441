/*
 * Keeps a process-wide registry of the document types, owned by a vector of unique pointers so the
 * pointers handed out stay valid while the program runs; _Initialize fills it, and the accessors
 * and lookups only read it.
 */
#include "platform/FileTypes.h"

#include <memory>
#include <vector>

namespace {
std::vector<std::unique_ptr<FileType>> s_all;
const FileType* s_text = nullptr;
const FileType* s_qvrydata = nullptr;
const FileType* s_csv = nullptr;

// Appends a new type and returns a pointer into the registry, so all() lists types in the order
// they were made.
const FileType* make(const char* name, const char* extensions, const char* macType, const char* macCreator)
{
    auto type = std::make_unique<FileType>();
    type->Name = QString::fromLatin1(name);
    type->Extensions = QString::fromLatin1(extensions);
    type->MacType = QString::fromLatin1(macType);
    type->MacCreator = QString::fromLatin1(macCreator);
    type->MimeType.clear();
    type->Imported = true;
    type->ConformsTo.clear();
    s_all.push_back(std::move(type));
    return s_all.back().get();
}
} // namespace

void FileTypes::_Initialize()
{
    // A registry that is already filled means a later call would duplicate every type and move the
    // saved pointers, so it stops here.
    if (!s_all.empty())
        return;
    s_text = make("text", "", "TEXT", "R*ch");
    s_qvrydata = make("qvrydata", ".db", "qvlb", "QvrY");
    s_csv = make("csv", ".csv", "TEXT", "QvrY");
}

const FileType* FileTypes::Text()
{
    return s_text;
}

const FileType* FileTypes::qvrydata()
{
    return s_qvrydata;
}

const FileType* FileTypes::csv()
{
    return s_csv;
}

QList<const FileType*> FileTypes::all()
{
    QList<const FileType*> types;
    for (const auto& type : s_all)
        types.append(type.get());
    return types;
}

const FileType* FileTypes::byName(const QString& name)
{
    for (const auto& type : s_all)
        if (type->Name.compare(name, Qt::CaseInsensitive) == 0)
            return type.get();
    return nullptr;
}

QString FileTypes::dialogFilter(const QString& name)
{
    const FileType* type = byName(name);
    if (!type)
        return {};
    // A type with no extension accepts any file, e.g. text gives "text files (*)"; csv gives "CSV
    // files (*.csv)".
    if (type->Extensions.isEmpty())
        return QStringLiteral("%1 files (*)").arg(type->Name);
    return QStringLiteral("%1 files (*%2)").arg(type->Name.toUpper(), type->Extensions);
}

bool FileTypes::matches(const QString& name, const QString& path)
{
    const FileType* type = byName(name);
    if (!type)
        return false;
    if (type->Extensions.isEmpty())
        return true;
    // The size check refuses a path that is only the extension: ".csv" alone is no csv file.
    return path.endsWith(type->Extensions, Qt::CaseInsensitive) && path.size() > type->Extensions.size();
}

void _InitFileTypes()
{
    FileTypes::_Initialize();
}
