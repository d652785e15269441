// Times the CSV import of a generated file against Python's csv module reading the same file in
// the same run: our parse alone, and the whole import (parse, preparing each line, adding the
// records and groups to a library). Best of several runs each. Then the adding alone for a file of
// 12,000 lines that each name another group, more groups than a library has IDs for.
// Run by hand: ./bench_csv [rows]   (default 100000)

#include "csv/CSVParser.h"
#include "csv/CsvImport.h"
#include "store/DomainLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray makeCsv(int rows)
{
    QByteArray csv("DomainName,FTPServer,FTPLogin,FTPPassword,Registrar,Expiration,Notes,Group\r\n");
    csv.reserve(rows * 120);
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        csv += "site" + n + ".example.com,ftp.site" + n + ".example.com,user" + n + ",\"pa,ss\"\"" + n +
               "\",Example Registrar " + QByteArray::number(i % 17) + ",2031-07-" +
               QByteArray::number(10 + i % 20) + ",\"note line one\r\nline two " + n + "\",Group " +
               QByteArray::number(i % 25) + "\r\n";
    }
    return csv;
}

template <typename F>
double bestMs(int runs, F&& f)
{
    double best = 1e18;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        best = qMin(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.csv"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeCsv(rows)) < 0)
            return 1;
    }
    std::printf("%d rows, %.1f MB\n", rows, QFile(path).size() / 1e6);

    qint64 lines = 0;
    const double parseMs = bestMs(5, [&] {
        lines = 0;
        CSVParser parser;
        parser.treatFirstLineAsHeaders = true;
        parser.newLine = [&lines](qint64, const QStringList&) { ++lines; };
        if (!parser.parse(path))
            std::exit(1);
    });
    std::printf("our parse (read + decode + split): %.1f ms, %lld lines\n", parseMs, static_cast<long long>(lines));

    // The whole import the way the import window runs it: read every line, prepare each, then add
    // them to the library in one step.
    int added = 0;
    double prepareMs = 0, commitMs = 0;
    const double importMs = bestMs(3, [&] {
        DomainLibrary library;
        QList<CsvImport::Target> mapping;
        QList<QStringList> lines;
        CSVParser parser;
        parser.treatFirstLineAsHeaders = true;
        parser.headers = [&mapping](qint64, const QStringList& names) {
            for (const QString& name : names)
                mapping.append(CsvImport::autoTarget(name));
        };
        parser.newLine = [&lines](qint64, const QStringList& fields) { lines.append(fields); };
        if (!parser.parse(path))
            std::exit(1);
        QElapsedTimer phase;
        phase.start();
        QList<CsvImport::Prepared> prepared;
        prepared.reserve(lines.size());
        for (const QStringList& fields : lines) {
            CsvImport::Prepared line;
            if (CsvImport::prepareLine(fields, mapping, line) == CsvImport::Outcome::Ready)
                prepared.append(std::move(line));
        }
        prepareMs = phase.nsecsElapsed() / 1e6;
        phase.restart();
        added = int(CsvImport::commit(library, std::move(prepared)).indices.size());
        commitMs = phase.nsecsElapsed() / 1e6;
    });
    std::printf("whole import (parse + records + groups): %.1f ms, %d domains (last run: prepare %.0f ms, "
                "commit %.0f ms)\n",
                importMs,
                added,
                prepareMs,
                commitMs);

    // Every line a new group, past the last free group ID: the adding step alone, best of 3.
    constexpr int groupLines = 12000;
    int withoutGroup = 0;
    const double groupsMs = bestMs(3, [&] {
        QList<CsvImport::Prepared> prepared;
        prepared.reserve(groupLines);
        for (int i = 0; i < groupLines; ++i) {
            CsvImport::Prepared line;
            line.record.name = QStringLiteral("site%1.example.com").arg(i);
            line.groupName = QStringLiteral("Group %1").arg(i);
            line.hasGroup = true;
            prepared.append(std::move(line));
        }
        DomainLibrary library;
        QElapsedTimer t;
        t.start();
        CsvImport::commit(library, std::move(prepared));
        withoutGroup = 0;
        for (qsizetype i = 1; i < library.myDomains.size(); ++i)
            withoutGroup += library.myDomains.at(i).group.isEmpty() ? 1 : 0;
    });
    std::printf("adding %d lines that each name another group: %.0f ms, %d domains left without a group\n",
                groupLines,
                groupsMs,
                withoutGroup);

    // Python's csv module over the same file, timed inside Python (start-up excluded), best of 5.
    const QString script = QStringLiteral(
        "import csv, sys, time\n"
        "best = 1e18\n"
        "for _ in range(5):\n"
        "    t = time.perf_counter()\n"
        "    with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "        n = sum(1 for _ in csv.reader(f))\n"
        "    best = min(best, time.perf_counter() - t)\n"
        "print(best * 1000.0)\n");
    QProcess python;
    python.start(QStandardPaths::findExecutable(QStringLiteral("python3")), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::printf("python3 could not be run\n");
        return 0;
    }
    const double pythonMs = python.readAllStandardOutput().trimmed().toDouble();
    std::printf("python csv module: %.1f ms\n", pythonMs);
    std::printf("ratio our parse / python: %.2f (target < 1)\n", parseMs / pythonMs);
    std::printf("whole import of %d rows: %.0f ms (target < 2000 ms)\n", rows, importMs);
    return 0;
}
