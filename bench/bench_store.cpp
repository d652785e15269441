// Save and load times of realistic libraries against the floor: one raw Blowfish-CBC pass plus
// a plain file write (with fsync) or read of the same number of bytes, measured in the same run.
// A save is timed as users meet it too: the first of a run on its own (it allocates its buffer),
// the autosaves after it, which reuse that buffer, taking turns with a floor that does the same.
// A load is timed as users meet it: the first load in a fresh process, one child process per
// run, and so is its floor. The window's time to ready (program start to the list filled) comes
// from a child that opens the real main window. Run by hand:
//   bench_store            sizes 10000 and 100000
//   bench_store 25000 ...  other sizes
//   bench_store --profile N  one save, load and floor pass each, for callgrind or perf
//                            (valgrind --tool=callgrind; callgrind_annotate --inclusive=yes)
//   HOME=dir bench_store --write N   writes a library of N domains into that HOME; then
//   HOME=dir perf record bench_store --first-load   profiles a first load as users meet it
#include "BenchProcess.h"
#include "app/App.h"
#include "mainwindow/winMain.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/FileTypes.h"
#include "platform/ListBox.h"
#include "platform/Paths.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LibraryStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Runs = 7;

// The wall time of a timed part and the CPU time this process spent in it (user and system).
// On a machine shared with busy neighbours the wall time mostly measures them; the CPU time is
// what the code itself costs, so both are reported. A failed part has a negative wall time.
struct Span
{
    double wall = -1;
    double cpu = -1;
};

class Stopwatch
{
public:
    Stopwatch() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = cpuMs();
    }
    Span elapsed() const { return {m_wall.nsecsElapsed() / 1e6, cpuMs() - m_cpu}; }

private:
    static double cpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    QElapsedTimer m_wall;
    double m_cpu = 0;
};

QString words(QRandomGenerator& r, int count)
{
    static const char* const vocabulary[] = {"server", "renewal", "client", "invoice", "migrate", "backup", "wordpress",
                                             "contact", "hosting", "password", "changed", "transfer", "Müller",
                                             "support", "ticket", "billing", "domain", "records", "mail", "ssl"};
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += QLatin1Char(' ');
        out += QString::fromUtf8(vocabulary[r.bounded(int(std::size(vocabulary)))]);
    }
    return out;
}

QString secret(QRandomGenerator& r)
{
    static const char chars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!$%";
    QString out;
    for (int i = 0; i < 14; ++i)
        out += QLatin1Char(chars[r.bounded(int(sizeof chars - 1))]);
    return out;
}

// A library as a busy user keeps it: every field filled, lists of e-mail accounts, logins,
// DNS servers and owner lines, and a few lines of notes.
void buildLibrary(DomainLibrary& lib, int count)
{
    QRandomGenerator r(42);
    for (int g = 0; g < 12; ++g)
        lib.appendGroup(QStringLiteral("Group ") + words(r, 1), QString::number(1000 + g));
    lib.myDomains.reserve(count + 1);
    for (int i = 0; i < count; ++i) {
        qvryDomain d;
        d.name = QStringLiteral("%1-%2.com").arg(words(r, 1)).arg(i);
        d.ftpServer = QStringLiteral("ftp.") + d.name;
        d.ftpLogin = QStringLiteral("user") + QString::number(i);
        d.ftpPass = secret(r);
        d.registrar = QStringLiteral("Example Registrar, LLC");
        d.expiration = QStringLiteral("2027-%1-%2").arg(1 + r.bounded(12), 2, 10, QLatin1Char('0')).arg(1 + r.bounded(28), 2, 10, QLatin1Char('0'));
        d.emails = QStringLiteral("info@%1|info|%2<--==-->sales@%1|sales|%3<--==-->admin@%1|admin|%4")
                       .arg(d.name, secret(r), secret(r), secret(r));
        d.notes = words(r, 12) + QStringLiteral("<CR>") + words(r, 10) + QStringLiteral("<CR>") + words(r, 8);
        d.horSliderOffset = QStringLiteral("110");
        d.DNS = QStringLiteral("ns1.example-dns.com[.DNS.]ns2.example-dns.com");
        d.logins = QStringLiteral("WordPress|admin|%1<--==-->cPanel|%2|%3").arg(secret(r), d.ftpLogin, secret(r));
        d.subdomains = QStringLiteral("www[.SUBD.]mail[.SUBD.]shop");
        d.owner = QStringLiteral("Jane Doe[.OWN.]Example Ltd.[.OWN.]12 Main Street[.OWN.]Springfield[.OWN.]+1 555 0100");
        (void)r.bounded(10); // still drawn, so every other field stays as it was
        d.active = true;      // every domain listed: the window child knows when its list is full
        d.group = QString::number(1000 + r.bounded(12));
        // Stored IDs as a grown library has them; numbered directly, since drawing 100,000 random
        // IDs would time the ID generator rather than the store.
        d.id = QString::number(10 + i);
        lib.noteUsedID(d.id);
        d.DB = QStringLiteral("db_%1|dbuser|%2").arg(i).arg(secret(r));
        d.sortOrder = i;
        d.autoUpdate = r.bounded(2) == 0;
        lib.myDomains.append(std::move(d));
    }
    lib.totalDomains = count;
    lib.sortBy = QStringLiteral("Domain");
    Globals::checkForUpdate = false; // the window's child must not ask the maker's server
    Globals::DNS = QStringList{QString(), QStringLiteral("ns1.example-dns.com"), QStringLiteral("ns2.example-dns.com")};
    Globals::logins = QStringList{QString(), QStringLiteral("WordPress"), QStringLiteral("cPanel")};
}

// The best of the runs: on a busy machine the other runs mostly measure the neighbours.
double best(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

Span best(const std::vector<Span>& v)
{
    Span out = v.front();
    for (const Span& s : v) {
        out.wall = std::min(out.wall, s.wall);
        out.cpu = std::min(out.cpu, s.cpu);
    }
    return out;
}

// Child mode: load once and report how far the peak rose above the resident size before.
int measurePeak()
{
    DomainLibrary lib;
    LibraryStore store(lib);
    AppConfig::libraryKey();
    const long before = statusKb("VmRSS:");
    const LoadResult result = store.readPrefs();
    const long peak = statusKb("VmHWM:");
    std::printf("%ld %d\n", peak - before, result.status == LoadStatus::Loaded ? lib.count() : -1);
    return 0;
}

// Child mode: the first load of this process (the library in $HOME): wall and CPU ms, and the
// domains read.
int measureFirstLoad()
{
    DomainLibrary lib;
    LibraryStore store(lib);
    const Stopwatch t;
    const LoadResult result = store.readPrefs();
    const Span span = t.elapsed();
    std::printf("%.3f %.3f %d\n", span.wall, span.cpu, result.status == LoadStatus::Loaded ? lib.count() : -1);
    std::fflush(stdout);
    std::_Exit(0); // the time to free it all is no part of a load
}

Span floorLoad(const QString& path);

// Child mode: the floor's read and decipher, first in this process as well.
int measureFirstFloorLoad(const QString& path)
{
    const Span span = floorLoad(path);
    std::printf("%.3f %.3f\n", span.wall, span.cpu);
    std::fflush(stdout);
    std::_Exit(0);
}

// Child mode: the real program's start-up with the library in $HOME, until the domain list holds
// every domain. Prints the ms from the start of main (the parent adds the process start).
int measureWindowReady(int argc, char* argv[], QElapsedTimer sinceMain)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Globals::resetToStartValues();
    _InitFileTypes();
    App app(argc, argv);
    app.Event_Open();
    winMain* window = winMain::instance();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window->boxDomains()->ListCount() != window->library().count())
            return;
        std::printf("%.3f %d\n", sinceMain.nsecsElapsed() / 1e6, window->boxDomains()->ListCount());
        std::fflush(stdout);
        std::_Exit(0);
    });
    poll.start(0);
    return app.exec();
}

// The floor of a save: enciphering into out and writing it. Like the program's save, it keeps
// its output buffer from one save to the next; the first call allocates it.
Span floorSave(const QByteArray& plain, const QString& path, QByteArray& enc)
{
    const BlowfishCipher cipher(AppConfig::DefaultLibraryKey);
    const Stopwatch t;
    enc.resize(BlowfishCipher::encryptedSize(plain.size()));
    cipher.encryptTo(plain, enc.data());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    qsizetype done = 0;
    while (done < enc.size()) {
        const ssize_t n = ::write(fd, enc.constData() + done, size_t(enc.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::fsync(fd);
    ::close(fd);
    return t.elapsed();
}

Span floorLoad(const QString& path)
{
    const BlowfishCipher cipher(AppConfig::DefaultLibraryKey);
    const Stopwatch t;
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const auto plain = cipher.decrypt(bytes);
    const Span span = t.elapsed();
    return plain ? span : Span{};
}

// One pass of each, in functions of their own so an instruction profile shows each total.
[[gnu::noinline]] bool profileSave(LibraryStore& store)
{
    return store.writePrefs();
}

[[gnu::noinline]] bool profileLoad()
{
    DomainLibrary loaded;
    LibraryStore reader(loaded);
    return reader.readPrefs().status == LoadStatus::Loaded;
}

[[gnu::noinline]] double profileFloorSave(const QByteArray& plain, const QString& path)
{
    QByteArray enc;
    return floorSave(plain, path, enc).wall;
}

[[gnu::noinline]] double profileFloorLoad(const QString& path)
{
    return floorLoad(path).wall;
}

int profile(int count)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    Globals::resetToStartValues();
    Globals::currentVersion = 3.0;
    DomainLibrary lib;
    buildLibrary(lib, count);
    LibraryStore store(lib);
    AppConfig::libraryKey();
    QElapsedTimer t;
    t.start();
    if (!profileSave(store))
        return 1;
    const double save = t.nsecsElapsed() / 1e6;
    t.restart();
    if (!profileLoad())
        return 1;
    const double load = t.nsecsElapsed() / 1e6;
    const qint64 size = QFileInfo(Paths::libraryFile()).size();
    const QByteArray plain(size - 16, 'x');
    const QString floorPath = home.path() + QStringLiteral("/floor.bin");
    const double floorSave = profileFloorSave(plain, floorPath);
    const double floorLoad = profileFloorLoad(floorPath);
    std::printf("%d domains, file %lld bytes: save %.1f ms (floor %.1f), load and free %.1f ms (floor %.1f)\n",
                count, size, save, floorSave, load, floorLoad);
    return 0;
}

// Runs this program in child mode with the temporary HOME; the numbers it printed.
QList<double> child(const QString& self, const QStringList& args, double* wallMs = nullptr)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(self, args);
    p.waitForFinished(-1);
    if (wallMs)
        *wallMs = t.nsecsElapsed() / 1e6;
    QList<double> numbers;
    for (const QByteArray& word : p.readAllStandardOutput().simplified().split(' '))
        numbers.append(word.toDouble());
    return numbers;
}

void runSize(int count, const QString& self)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    Globals::resetToStartValues();
    Globals::currentVersion = 3.0;
    DomainLibrary lib;
    buildLibrary(lib, count);
    LibraryStore store(lib);

    const auto timedSave = [&store] {
        const Stopwatch t;
        return store.writePrefs() ? t.elapsed() : Span{};
    };
    // The first save of a run allocates its buffer; the autosaves after it reuse it. Both sides
    // are timed alike, the first on its own, the others taking turns with the floor.
    const Span firstSave = timedSave();
    if (firstSave.wall < 0) {
        std::printf("save failed\n");
        return;
    }
    const QString path = Paths::libraryFile();
    const qint64 size = QFileInfo(path).size();
    // The floor handles as many bytes as the library file holds.
    const QByteArray plain(size - 16, 'x');
    const QString floorPath = home.path() + QStringLiteral("/floor.bin");
    QByteArray floorBuffer;
    const Span firstFloorSave = floorSave(plain, floorPath, floorBuffer);
    std::vector<Span> saves, loads, floorSaves, floorLoads;
    for (int run = 0; run < Runs; ++run) {
        saves.push_back(timedSave());
        if (saves.back().wall < 0) {
            std::printf("save failed\n");
            return;
        }
        floorSaves.push_back(floorSave(plain, floorPath, floorBuffer));
    }
    std::vector<double> warmLoads, windowReady, windowWall;
    for (int run = 0; run < Runs; ++run) {
        // Turn about, so that both meet the same state of the machine.
        const QList<double> load = child(self, {QStringLiteral("--first-load")});
        if (load.value(2) != count) {
            std::printf("load failed\n");
            return;
        }
        loads.push_back({load.value(0), load.value(1)});
        const QList<double> floor = child(self, {QStringLiteral("--first-floor-load"), floorPath});
        floorLoads.push_back({floor.value(0), floor.value(1)});
    }
    for (int run = 0; run < 3; ++run) {
        DomainLibrary loaded;
        LibraryStore reader(loaded);
        QElapsedTimer t;
        t.start();
        reader.readPrefs();
        warmLoads.push_back(t.nsecsElapsed() / 1e6);
    }
    for (int run = 0; run < 3; ++run) {
        double wall = 0;
        const QList<double> ready = child(self, {QStringLiteral("--window")}, &wall);
        if (ready.value(1) != count) {
            std::printf("window failed\n");
            return;
        }
        windowReady.push_back(ready.value(0));
        windowWall.push_back(wall);
    }

    const double peakMb = child(self, {QStringLiteral("--peak")}).value(0) / 1024.0;
    const double sizeMb = size / 1048576.0;

    const auto line = [](const char* what, Span ours, Span floor) {
        std::printf("  %-34s %9.1f %9.1f %6.2fx   %9.1f %9.1f %6.2fx\n", what, ours.wall, floor.wall,
                    ours.wall / floor.wall, ours.cpu, floor.cpu, ours.cpu / floor.cpu);
    };
    std::printf("%d domains, file %.2f MB          wall ms:  ours     floor  ratio    CPU ms:  ours     floor  ratio\n",
                count, sizeMb);
    line("save (autosave), best of 7", best(saves), best(floorSaves));
    line("first save of the run", firstSave, firstFloorSave);
    line("first load in a process, best of 7", best(loads), best(floorLoads));
    std::printf("  warm load %.1f ms | peak while loading +%.1f MB (%.2fx file) | window ready %.0f ms after main, "
                "%.0f ms after the process start (best of 3)\n",
                best(warmLoads), peakMb, peakMb / sizeMb, best(windowReady), best(windowWall));
}

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (argc > 1 && qstrcmp(argv[1], "--window") == 0)
        return measureWindowReady(argc, argv, sinceMain);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--write")) {
        Globals::resetToStartValues();
        Globals::currentVersion = 3.0;
        DomainLibrary lib;
        buildLibrary(lib, args.value(1, QStringLiteral("10000")).toInt());
        return LibraryStore(lib).writePrefs() ? 0 : 1;
    }
    if (args.value(0) == QLatin1String("--first-load"))
        return measureFirstLoad();
    if (args.value(0) == QLatin1String("--first-floor-load"))
        return measureFirstFloorLoad(args.value(1));
    if (args.value(0) == QLatin1String("--peak"))
        return measurePeak();
    if (args.value(0) == QLatin1String("--profile"))
        return profile(args.value(1, QStringLiteral("10000")).toInt());
    QList<int> sizes;
    for (const QString& a : args)
        sizes.append(a.toInt());
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    for (int count : sizes)
        runSize(count, app.applicationFilePath());
    return 0;
}
