#include "app/AppLockSessionFixture.h"

// The real program, a process of its own in the test's session, with no window manager, locked by
// the idle lock with a question waiting behind the login: the login's Escape ends it, without
// writing over the library it could not read.
class TestAppLockSessionEscape : public QObject, private AppLockSessionFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpRun(); }

    void testEscapeEndsTheProgramAtTheLock() { endAtTheLockWithAQuestionWaiting(QString(), false); }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestAppLockSessionEscape, QApplication>(argc, argv);
}

#include "TestAppLockSessionEscape.moc"
