#include "app/AppLockFixture.h"

// The idle lock of the real program, ended from outside its login: the tray's or the menu's Quit,
// SIGTERM, SIGHUP, SIGINT and the session's die. Whatever waits behind the lock (a question of a
// re-read, which waits for the unlock), each ends the program there, through the program's own
// handling, saving what the lock saved and never over a library it could not read.
class TestAppLockEndsFromOutside : public QObject, private AppLockFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpRun(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testEveryEndEndsTheProgramAtTheLock_data()
    {
        endRows({
            {QStringLiteral("File > Quit"), End::FileQuit},
            {QStringLiteral("SIGTERM"), End::Term},
            {QStringLiteral("SIGHUP"), End::Hup},
            {QStringLiteral("SIGINT"), End::Int},
            {QStringLiteral("session die"), End::SessionDie},
        });
    }

    void testEveryEndEndsTheProgramAtTheLock() { endAtTheLock(); }
};

int main(int argc, char* argv[])
{
    return runAppLockTest<TestAppLockEndsFromOutside>(argc, argv);
}

#include "TestAppLockEndsFromOutside.moc"
