// The expiry-date sync against a large calendar another program exported into the calendar
// folder (events in one or more time zones, our event of an earlier run in the middle), beside the
// floor: libical parsing the same file once and reading every event's start. Each is measured in
// a child process of its own, so its peak memory is its own: the rise of the resident size above
// what the process held before it started. Run by hand:
//   bench_calendar              4 and 10 MB, 1 and 10 zones, 3 runs each
//   bench_calendar 50 1         one size (MB) and zone count
// Targets: the sync takes at most 5 times the floor's time and at most twice its memory.
#include "BenchProcess.h"
#include "calendar/CalendarSync.h"
#include "platform/ALCalendarKit.h"
#include "platform/ALLocalCalendarStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Each case is measured this many times per child, and median() then takes the middle of the three
// sorted values, which is index 1.
constexpr int Runs = 3;
// UID of our event from an earlier run; syncChild passes only when the export no longer contains
// this text after the sync.
const QByteArray OurUid = "old-run@quillory";

// CPU time of the whole process, all its threads, in ms: a tv_sec of 2 and a tv_nsec of 500000000
// give 2500.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QByteArray zoneName(int n)
{
    return "Bench/Zone" + QByteArray::number(n);
}

// A zone with summer time, as calendar programs write one out.
QByteArray zone(int n)
{
    // Standard offsets run from -5 to +6 hours as n goes round twelve. Zone 7 gives +2, written
    // "+0200", with summer time "+0300"; zone 0 gives "-0500".
    const int standard = (n % 12) - 5;
    const auto offset = [](int hours) {
        return QByteArray(hours < 0 ? "-" : "+") + QByteArray::number(std::abs(hours)).rightJustified(2, '0') + "00";
    };
    return "BEGIN:VTIMEZONE\r\nTZID:" + zoneName(n) + "\r\nX-LIC-LOCATION:" + zoneName(n)
           + "\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:" + offset(standard) + "\r\nTZOFFSETTO:" + offset(standard + 1)
           + "\r\nTZNAME:BST" + QByteArray::number(n)
           + "\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
             "BEGIN:STANDARD\r\nTZOFFSETFROM:"
           + offset(standard + 1) + "\r\nTZOFFSETTO:" + offset(standard) + "\r\nTZNAME:BT" + QByteArray::number(n)
           + "\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
             "END:VTIMEZONE\r\n";
}

QByteArray theirEvent(int n, int zones)
{
    // Spreads their events over 16 years from 2016: n = 10 adds 370 days, giving 2017-01-05.
    // Larger n wraps round modulo 5840 days.
    const QDate day = QDate(2016, 1, 1).addDays((n * 37) % (16 * 365));
    const QByteArray date = day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    // Events go round the zones in turn; with one zone every event uses Bench/Zone0.
    const QByteArray tz = zoneName(n % zones);
    return "BEGIN:VEVENT\r\nUID:" + QByteArray::number(n) + "-4f1c9a2e-export@other.example\r\n"
           "DTSTAMP:20260101T120000Z\r\nCREATED:20150301T101500Z\r\nLAST-MODIFIED:20251120T083000Z\r\n"
           "DTSTART;TZID=" + tz + ":" + date + "T093000\r\nDTEND;TZID=" + tz + ":" + date + "T103000\r\n"
           "SUMMARY:Meeting " + QByteArray::number(n) + " with the accounts team\r\n"
           "LOCATION:Room " + QByteArray::number(n % 40) + "\\, second floor\r\n"
           "DESCRIPTION:Agenda: figures for the quarter\\, the renewals due\\, any other business.\r\n"
           "STATUS:CONFIRMED\r\nTRANSP:OPAQUE\r\nSEQUENCE:0\r\nEND:VEVENT\r\n";
}

// An all-day event with date values and no TZID, so it needs none of the exported zones.
const QByteArray OurEvent = "BEGIN:VEVENT\r\nUID:" + OurUid + "\r\nDTSTAMP:20251214T000000Z\r\n"
                            "DTSTART;VALUE=DATE:20270401\r\nDTEND;VALUE=DATE:20270402\r\n"
                            "SUMMARY:old.example Expires\r\nDESCRIPTION:<Created from QVRY>\r\nEND:VEVENT\r\n";

// An export of about `megabytes` MB in `zones` zones, our event in the middle.
QByteArray exportText(int megabytes, int zones)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other Vendor//Other Calendar 9.1//EN\r\n"
                      "X-WR-CALNAME:Work\r\n";
    for (int z = 0; z < zones; ++z)
        text += zone(z);
    // The target in bytes: 4 MB gives 4194304. The loop stops once that is reached, so the file
    // ends up larger by at most one event plus the closing line. With 0 MB the loop never runs,
    // and neither their events nor ours are written.
    const qint64 size = qint64(megabytes) << 20;
    bool oursIn = false;
    for (int n = 0; text.size() < size; ++n) {
        // Our event goes in once, just before the first of their events written past the halfway
        // point.
        if (!oursIn && text.size() >= size / 2) {
            text += OurEvent;
            oursIn = true;
        }
        text += theirEvent(n, zones);
    }
    return text + "END:VCALENDAR\r\n";
}

// Every field defaults to -1, which marks a failed child; bench tests wall < 0 to find one.
struct Measure
{
    double wall = -1;
    double cpu = -1;
    long peakKb = -1;
};

// Child: libical reads the file once, and every event's start is read in its zone.
int floorChild(const QString& path)
{
    // Errors are not fatal, so libical's parse errors do not abort the child.
    icalerror_set_errors_are_fatal(0);
    // The resident size before any work. Subtracting it from the later VmHWM gives the rise that
    // the parse alone caused.
    const long before = statusKb("VmRSS:");
    QElapsedTimer wall;
    wall.start();
    const double cpu = cpuMs();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray text = file.readAll();
    icalcomponent* calendar = icalparser_parse_string(text.constData());
    qint64 starts = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        const icaltimetype t = icalproperty_get_datetime_with_component(p, c);
        // Times with no zone are read as UTC. The count of positive starts becomes the fourth
        // printed field, which runChild needs to be above zero.
        starts += icaltime_as_timet_with_zone(t, t.zone ? t.zone : icaltimezone_get_utc_timezone()) > 0;
    }
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double cpuSpent = cpuMs() - cpu;
    std::printf("%.1f %.1f %ld %lld\n", wallMs, cpuSpent, statusKb("VmHWM:") - before, starts);
    // _Exit does not flush stdio, so the figures must be flushed here or they would be lost.
    std::fflush(stdout);
    std::_Exit(0); // freeing it all is no part of the floor
}

// Child: the sync over a calendar folder holding the export; checks what it left.
int syncChild(const QString& root)
{
    icalerror_set_errors_are_fatal(0);
    QList<CalendarSync::Domain> domains;
    // 300 domains expire five days apart: domain0 on 2027-01-01, domain299 1495 days later.
    for (int n = 0; n < 300; ++n)
        domains.append({QStringLiteral("domain%1.example").arg(n),
                        QDate(2027, 1, 1).addDays(n * 5).toString(Qt::ISODate)});
    const long before = statusKb("VmRSS:");
    QElapsedTimer wall;
    wall.start();
    const double cpu = cpuMs();
    const auto store = ALLocalCalendarStore::create(root);
    std::atomic<qint64> progress{0};
    // The sync runs over the default calendar folder, with 2026-12-14 12:00 as the time it works
    // from.
    const QString message = CalendarSync::run(
        store, {domains, ALCalendarKit::DefaultCalendarFolder, QDateTime(QDate(2026, 12, 14), QTime(12, 0))}, progress);
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double cpuSpent = cpuMs() - cpu;
    QFile file(QDir(root).filePath(ALCalendarKit::DefaultCalendarFolder + QStringLiteral("/Export.ics")));
    // The export is opened only when the message is empty. The check passes only if it is then
    // readable and no longer holds OurUid.
    const bool ok = message.isEmpty() && file.open(QIODevice::ReadOnly) && !file.readAll().contains(OurUid);
    if (!ok)
        std::fprintf(stderr, "the sync did not take our event out: %s\n", qPrintable(message));
    // The fourth field is 1 or 0; runChild turns 0 into a failed Measure.
    std::printf("%.1f %.1f %ld %d\n", wallMs, cpuSpent, statusKb("VmHWM:") - before, ok ? 1 : 0);
    std::fflush(stdout);
    std::_Exit(0);
}

Measure runChild(const QStringList& args)
{
    QProcess child;
    // The child's stderr reaches ours, so its failure message shows; its stdout is kept for
    // parsing.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    // Fewer than four fields or a fourth of 0 gives the default Measure, all -1. For the floor,
    // that happens when no event start was read.
    if (fields.size() < 4 || fields.at(3).toInt() <= 0)
        return {};
    return {fields.at(0).toDouble(), fields.at(1).toDouble(), fields.at(2).toLong()};
}

Measure median(QList<Measure> runs)
{
    // Each field is sorted on its own, so the result can combine figures from different runs. With
    // an even count, the upper middle value is taken.
    const auto middle = [&runs](auto field) {
        QList<double> values;
        for (const Measure& m : runs)
            values << double(m.*field);
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    };
    return {middle(&Measure::wall), middle(&Measure::cpu), long(middle(&Measure::peakKb))};
}

bool bench(int megabytes, int zones)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(ALCalendarKit::DefaultCalendarFolder);
    QDir().mkpath(folder);
    const QByteArray text = exportText(megabytes, zones);
    const QString path = QDir(folder).filePath(QStringLiteral("Export.ics"));
    QList<Measure> floors, syncs;
    for (int run = 0; run < Runs; ++run) {
        // The folder is rebuilt each run, because the sync changes Export.ics; that way every run
        // starts from the same export.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return false;
        file.close();
        QFile title(QDir(folder).filePath(QStringLiteral("displayname")));
        if (!title.open(QIODevice::WriteOnly) || title.write("Quillory\n") < 0)
            return false;
        title.close();
        // The floor child gets the file itself; the sync child gets the root that holds the
        // calendar folder.
        floors << runChild({QStringLiteral("--floor"), path});
        syncs << runChild({QStringLiteral("--sync"), dir.path()});
        if (floors.last().wall < 0 || syncs.last().wall < 0)
            return false;
    }
    const Measure floor = median(floors);
    const Measure sync = median(syncs);
    // Peaks are shown in MB by integer division of kB. Both ratios use CPU time and peak rise, not
    // wall time.
    std::printf("%3d MB, %2d zone%s: floor %7.0f ms (cpu %7.0f) %6ld MB | sync %7.0f ms (cpu %7.0f) %6ld MB | "
                "time x%.2f (target 5), memory x%.2f (target 2)\n",
                megabytes, zones, zones == 1 ? " " : "s", floor.wall, floor.cpu, floor.peakKb / 1024, sync.wall,
                sync.cpu, sync.peakKb / 1024, sync.cpu / floor.cpu, double(sync.peakKb) / double(floor.peakKb));
    std::fflush(stdout);
    // Example: a floor of 400 ms CPU and 100000 kB passes a sync of up to 2000 ms and 200000 kB.
    return sync.cpu <= 5 * floor.cpu && sync.peakKb <= 2 * floor.peakKb;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The same executable, run again with --floor or --sync and one path, acts as the child.
    if (args.size() == 2 && args.first() == QLatin1String("--floor"))
        return floorChild(args.at(1));
    if (args.size() == 2 && args.first() == QLatin1String("--sync"))
        return syncChild(args.at(1));
    QList<std::pair<int, int>> cases{{4, 1}, {4, 10}, {10, 1}, {10, 10}};
    // Any other two arguments become a single case; text that is not a number reads as 0.
    if (args.size() == 2)
        cases = {{args.at(0).toInt(), args.at(1).toInt()}};
    bool met = true;
    for (const auto& [megabytes, zones] : cases)
        met = bench(megabytes, zones) && met;
    std::printf(met ? "every target met\n" : "a target was missed\n");
    return met ? 0 : 1;
}
