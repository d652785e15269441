#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The domain list's rows written out: as CSV with the fields the user chose, or as a readable
// text report. Works on the row texts the list holds (CsvExportRows reads them), so what is
// exported is what is listed; the writer itself needs no widget.
class CsvExport
{
public:
    static constexpr int FieldCount = 14;

    // The field chooser's labels and the CSV column names, field by field (row i = field i).
    static QStringList fieldLabels();
    static QStringList columnNames();

    // One listed domain as the exports read it.
    struct Row
    {
        QString name, ftpServer, ftpLogin, ftpPassword, registrar, expiration, emails, notes;
        QString logins, subdomains, dns, owner, databases, groupId;
    };
    // Header line and one line per row; every value in double quotes with inner quotes doubled,
    // lines ended by CR LF, so any CSV reader (ours included) reads back exactly what was written.
    static QByteArray csv(const QList<Row>& rows,
                          const QList<bool>& chosen,
                          const QStringList& groupNames,
                          const QStringList& groupIds);
    // The value of field `field` of a row, as written inside its quotes.
    static QString value(const Row& row, int field, const QStringList& groupNames, const QStringList& groupIds);
    // "Name: " ... "| |Country: " with the owner's eleven values.
    static QString ownerText(const QString& ownerTag);
    static QString groupName(const QString& groupId, const QStringList& groupNames, const QStringList& groupIds);

    // The plain-text report ("My Domains.txt"): a block of lines per row, each line ended by CR.
    static QString textReport(const QList<Row>& rows, bool includePasswords, bool includeNotes);

    // Writes the bytes readable by the owner only (exports hold passwords in clear), replacing the
    // file in one step. False and why when it cannot.
    [[nodiscard]] static bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* error);
};
