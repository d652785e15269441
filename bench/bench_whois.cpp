// Time to take the registrar and expiry out of WHOIS answers, against the floor: reading the
// same bytes once (decoding them to text and touching every character). The answers are the
// test fixtures, varied per copy so no two are alike. Run by hand:
//   bench_whois [fixture folder] [count]     defaults: tests/fixtures/whois, 10000
#include "whois/WhoisParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Runs = 5;

template<class F>
double bestMs(F&& f)
{
    double best = 1e300;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUILLORY_BENCH_FIXTURES);
    const int count = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;

    QList<QByteArray> fixtures;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile f(info.filePath());
        if (f.open(QIODevice::ReadOnly))
            fixtures << f.readAll();
    }
    if (fixtures.isEmpty()) {
        std::fprintf(stderr, "no *.txt answers in %s\n", qPrintable(folder));
        return 1;
    }
    QList<QByteArray> answers;
    qsizetype bytes = 0;
    for (int i = 0; i < count; ++i) {
        QByteArray a = fixtures.at(i % fixtures.size());
        a.replace("example", "example" + QByteArray::number(i));
        bytes += a.size();
        answers << a;
    }

    qsizetype sink = 0;
    const double floorMs = bestMs([&] {
        for (const QByteArray& a : answers) {
            const QString text = QString::fromUtf8(a);
            for (QChar c : text)
                sink += c.unicode();
        }
    });
    const double parseMs = bestMs([&] {
        for (const QByteArray& a : answers)
            sink += WhoisParser::parse(QString::fromUtf8(a)).registrar.size();
    });

    std::printf("answers: %d (%lld bytes, %.0f bytes each)\n", count, static_cast<long long>(bytes),
                double(bytes) / count);
    std::printf("floor, read once: %8.2f ms  %6.2f us per answer\n", floorMs, floorMs * 1000 / count);
    std::printf("parse:            %8.2f ms  %6.2f us per answer  (%.1fx the floor)\n", parseMs,
                parseMs * 1000 / count, parseMs / floorMs);
    return sink == 42 ? 2 : 0;
}
