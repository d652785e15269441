// Times a refill of the domain list through the real list box for 10,000 and 100,000 domains:
// a one-letter search, a cleared search and each sort order, plus the memory of the loaded list,
// against the floor of a plain case-insensitive substring scan of the same texts.
// Run by hand: ./bench_domainlist [count...]

#include "mainwindow/DomainFilter.h"
#include "mainwindow/DomainListController.h"
#include "platform/ListBox.h"
#include "store/DomainLibrary.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

long rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

QString word(QRandomGenerator& rng)
{
    static const char* const syllables[] = {"ka", "lo", "mi", "ne", "ra", "ti", "so", "ve", "zu", "pa", "dor", "len",
                                            "mar", "qui", "sta", "web", "net", "shop", "blue", "sun"};
    QString w;
    const int n = 2 + int(rng.bounded(3));
    for (int i = 0; i < n; ++i)
        w += QLatin1String(syllables[rng.bounded(20)]);
    return w;
}

void fill(DomainLibrary& lib, int count)
{
    QRandomGenerator rng(4711);
    static const char* const tlds[] = {".com", ".net", ".org", ".de", ".io", ".co.uk"};
    static const char* const registrars[] = {"GoDaddy.com, LLC", "Namecheap, Inc.", "Gandi SAS", "Tucows Domains Inc.",
                                             "Key-Systems GmbH", "OVH sas"};
    for (int g = 0; g < 20; ++g) {
        lib.domainGroups << QStringLiteral("Group %1").arg(g);
        lib.domainGroupIDs << QString::number(100 + g);
        lib.domainGroupsCount << 0;
        lib.domainGroupsExpired << false;
    }
    lib.myDomains.reserve(count + 1);
    for (int i = 1; i <= count; ++i) {
        qvryDomain r;
        r.name = word(rng) + QString::number(i) + QLatin1String(tlds[rng.bounded(6)]);
        r.ftpServer = QStringLiteral("ftp.") + r.name;
        r.ftpLogin = word(rng);
        r.ftpPass = word(rng) + QString::number(rng.bounded(10000));
        r.registrar = QLatin1String(registrars[rng.bounded(6)]);
        const QDate date = QDate(2024, 1, 1).addDays(rng.bounded(1500));
        switch (rng.bounded(10)) {
        case 0: r.expiration = QString(); break;
        case 1: r.expiration = QStringLiteral("Not Found"); break;
        case 2: r.expiration = date.toString(QStringLiteral("MMMM d, yyyy")); break;
        case 3: r.expiration = date.toString(QStringLiteral("dd-MMM-yyyy")); break;
        default: r.expiration = date.toString(Qt::ISODate); break;
        }
        r.emails = QStringLiteral("info@") + r.name + QStringLiteral("|info|") + word(rng);
        r.notes = QStringLiteral("Renewed by ") + word(rng) + QStringLiteral("<CR>Client since ") + QString::number(2000 + i % 25);
        r.horSliderOffset = QStringLiteral("110");
        r.DNS = QStringLiteral("ns1.") + word(rng) + QStringLiteral(".net[.DNS.]ns2.") + word(rng) + QStringLiteral(".net");
        r.logins = QStringLiteral("cpanel|") + word(rng) + QStringLiteral("|") + word(rng) + QStringLiteral("|https://") + r.name;
        r.subdomains = QStringLiteral("www.") + r.name + QStringLiteral("[.SUBD.]mail.") + r.name;
        r.owner = word(rng) + QStringLiteral(" ") + word(rng) + QStringLiteral("[.OWN.]") + word(rng) + QStringLiteral(" Street 1");
        r.active = rng.bounded(10) != 0;
        r.group = rng.bounded(3) == 0 ? QString() : lib.domainGroupIDs.at(int(rng.bounded(20)));
        r.id = QString::number(i + 9);
        r.sortOrder = count - i;
        lib.myDomains.append(r);
    }
    lib.totalDomains = count;
}

double medianMs(int runs, const std::function<void()>& body)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        times.push_back(double(timer.nsecsElapsed()) / 1.0e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void run(int count)
{
    const long before = rssKiB();
    DomainLibrary lib;
    fill(lib, count);
    const long afterLibrary = rssKiB();

    QWidget window;
    window.resize(320, 540);
    auto* box = new ListBox(&window);
    box->setGeometry(129, 22, 190, 486);
    DomainListController dc(box, lib);
    dc.setUpList();
    // Painted as in the window: the rows' colours and icon are part of every keystroke's repaint.
    box->CellBackgroundPaint = [&dc](ListBoxGraphics& g, int row, int column) { return dc.paintBackground(g, row, column); };
    box->CellTextPaint = [&dc](ListBoxGraphics& g, int row, int column) { return dc.paintText(g, row, column); };
    window.show();
    QCoreApplication::processEvents();
    QElapsedTimer firstFill;
    firstFill.start();
    dc.setShowInactive(true); // the first fill builds every row
    QCoreApplication::processEvents();
    const double firstFillMs = double(firstFill.nsecsElapsed()) / 1.0e6;
    const long afterList = rssKiB();

    std::printf("\n%d domains: library %ld KiB, loaded list %ld KiB (RSS growth)\n", count, afterLibrary - before,
                afterList - afterLibrary);
    std::printf("  first fill of the list (cold, builds every row): %.1f ms\n", firstFillMs);

    // The floor of a search: a case-insensitive substring scan for the same text over the same
    // texts the scope reads, kept ready in one list (the list's own work starts from the records).
    const auto floorOf = [&](DomainFilter::Scope scope, const QString& needle) {
        QStringList texts;
        texts.reserve(count);
        for (int i = 1; i <= count; ++i)
            texts << DomainFilter::searchText(lib.myDomains.at(i), scope);
        int hits = 0;
        const double ms = medianMs(7, [&] {
            hits = 0;
            for (const QString& t : texts)
                hits += t.contains(needle, Qt::CaseInsensitive) ? 1 : 0;
        });
        std::printf("  floor, substring scan for \"%s\" in %s: %.2f ms (%d hits)\n", qPrintable(needle),
                    qPrintable(DomainFilter::scopeText(scope)), ms, hits);
        return ms;
    };
    const double floorA = floorOf(DomainFilter::Scope::Everything, QStringLiteral("a"));
    const double floorQ = floorOf(DomainFilter::Scope::Everything, QStringLiteral("q"));
    const double floorNames = floorOf(DomainFilter::Scope::DomainNames, QStringLiteral("a"));
    const double floorNamesWord = floorOf(DomainFilter::Scope::DomainNames, QStringLiteral("shop"));

    const auto refill = [&](const QString& text) {
        return medianMs(5, [&] {
            dc.filterDomains(text);
            QCoreApplication::processEvents(); // the repaint the keystroke causes
        });
    };
    const auto report = [&](const char* what, double ms, double floor) {
        const double target = count <= 10000 ? 16.0 : 150.0;
        std::printf("  %-38s %8.2f ms  rows %6d  x%.1f floor  %s\n", what, ms, box->ListCount(), ms / floor,
                    ms < target ? "ok" : "OVER TARGET");
    };

    dc.setScope(DomainFilter::Scope::Everything);
    refill(QString()); // warm-up: the first refill builds the row cache
    report("search \"a\", everything", refill(QStringLiteral("a")), floorA);
    report("search \"q\", everything", refill(QStringLiteral("q")), floorQ);
    dc.setScope(DomainFilter::Scope::DomainNames);
    report("search \"a\", names", refill(QStringLiteral("a")), floorNames);
    report("search \"shop\", names", refill(QStringLiteral("shop")), floorNamesWord);
    // Without a search text there is nothing to scan; its ratio is against the scan for "a".
    report("cleared search", refill(QString()), floorA);
    for (const char* order : {"Domain", "Expiration", "Registrar", "DNS", "Group", "Custom"}) {
        const double sortMs = medianMs(3, [&] {
            dc.sortDomainsBy(QString::fromLatin1(order));
            QCoreApplication::processEvents();
        });
        char what[80];
        std::snprintf(what, sizeof what, "refill sorted by %s", order);
        report(what, refill(QString()), floorA);
        std::printf("  %-38s %8.2f ms\n", "  (re-sort of the shown rows)", sortMs);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> counts{10000, 100000};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i)
            counts << QByteArray(argv[i]).toInt();
    }
    for (int count : counts)
        run(count);
    return 0;
}
