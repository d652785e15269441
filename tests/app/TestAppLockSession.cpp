#include "app/AppLockSessionFixture.h"

// The real program, a process of its own in the test's session, under icewm, locked by the idle
// lock with a question waiting behind the login: the session's die ends it, without writing over
// the library it could not read.
class TestAppLockSession : public QObject, private AppLockSessionFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpRun(); }

    void testSessionDieEndsTheProgramAtTheLock() { endAtTheLockWithAQuestionWaiting(QStringLiteral("icewm"), true); }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestAppLockSession, QApplication>(argc, argv);
}

#include "TestAppLockSession.moc"
