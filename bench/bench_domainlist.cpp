// Times a refill of the domain list through the real list box for 10,000 and 100,000 domains:
// one-letter and word searches, typing a word and erasing it, a cleared search and each sort
// order, plus the memory of the loaded list, each against the floor of a plain case-insensitive
// substring scan for the same text in the same texts.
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
#include <map>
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

double timeMs(const std::function<void()>& body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1.0e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double medianMs(int runs, const std::function<void()>& body)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(timeMs(body));
    return median(times);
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
    std::map<DomainFilter::Scope, QStringList> scopeTexts;
    for (DomainFilter::Scope scope : {DomainFilter::Scope::Everything, DomainFilter::Scope::DomainNames})
        for (int i = 1; i <= count; ++i)
            scopeTexts[scope] << DomainFilter::searchText(lib.myDomains.at(i), scope);
    int hits = 0;
    const auto scan = [&](DomainFilter::Scope scope, const QString& needle) {
        hits = 0;
        for (const QString& t : scopeTexts[scope])
            hits += t.contains(needle, Qt::CaseInsensitive) ? 1 : 0;
    };

    // A keystroke's refill and the scan for its text take turns, round after round, so both
    // meet the same machine; the figures are medians over the rounds, the ratio too.
    // `prepare` runs before each of ours, untimed; `steps` keystrokes share one timing.
    const auto report = [&](const char* what, const std::function<void()>& ours, const std::function<void()>& floor,
                            const std::function<void()>& prepare = {}, int steps = 1) {
        if (prepare)
            prepare();
        ours(); // warm-up, and the scope's switch
        std::vector<double> oursMs, floorMs, ratios;
        for (int round = 0; round < 15; ++round) {
            floorMs.push_back(timeMs(floor) / steps);
            if (prepare)
                prepare();
            oursMs.push_back(timeMs(ours) / steps);
            ratios.push_back(oursMs.back() / floorMs.back());
        }
        const double ms = median(oursMs);
        const double target = count <= 10000 ? 16.0 : 150.0;
        std::printf("  %-36s %7.2f ms  floor %6.2f ms  rows %6d  x%.1f  %s\n", what, ms, median(floorMs),
                    box->ListCount(), median(ratios), ms < target ? "ok" : "OVER TARGET");
    };
    const auto search = [&](DomainFilter::Scope scope, const QString& text) {
        return [&dc, scope, text] {
            if (dc.scope() != scope)
                dc.setScope(scope);
            dc.filterDomains(text);
            QCoreApplication::processEvents(); // the repaint the keystroke causes
        };
    };
    const auto floorOf = [&](DomainFilter::Scope scope, const QString& text) {
        return [&scan, scope, text] { scan(scope, text); };
    };
    using Scope = DomainFilter::Scope;

    search(Scope::Everything, QString())(); // warm-up: the first refill builds the row cache
    report("search \"a\", everything", search(Scope::Everything, "a"), floorOf(Scope::Everything, "a"));
    report("search \"q\", everything", search(Scope::Everything, "q"), floorOf(Scope::Everything, "q"));
    report("search \"a\", names", search(Scope::DomainNames, "a"), floorOf(Scope::DomainNames, "a"));
    report("search \"shop\", names", search(Scope::DomainNames, "shop"), floorOf(Scope::DomainNames, "shop"));
    // Without a search text there is nothing to scan; its ratio is against the scan for "a".
    report("cleared search", search(Scope::Everything, QString()), floorOf(Scope::Everything, "a"));

    // Typing as users do: every keystroke changes the text and the rows shown, so the list lays
    // out and paints rows it did not show a moment ago. The sequence starts from the cleared
    // search, its floor is the scan for each of its texts; the figures are per keystroke.
    const QStringList typed{"s", "sh", "sho", "shop", "sho", "sh", "s"};
    for (Scope scope : {Scope::Everything, Scope::DomainNames}) {
        char what[80];
        std::snprintf(what, sizeof what, "typing \"shop\" and back, %s",
                      scope == Scope::Everything ? "everything" : "names");
        const auto typing = [&, scope] {
            for (const QString& text : typed)
                search(scope, text)();
        };
        const auto typingFloor = [&, scope] {
            for (const QString& text : typed)
                scan(scope, text);
        };
        report(what, typing, typingFloor, search(scope, QString()), int(typed.size()));
    }
    search(Scope::Everything, QString())();

    for (const char* order : {"Domain", "Expiration", "Registrar", "DNS", "Group", "Custom"}) {
        const double sortMs = medianMs(3, [&] {
            dc.sortDomainsBy(QString::fromLatin1(order));
            QCoreApplication::processEvents();
        });
        char what[80];
        std::snprintf(what, sizeof what, "refill sorted by %s", order);
        report(what, search(Scope::Everything, QString()), floorOf(Scope::Everything, "a"));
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
