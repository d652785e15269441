// Linked into every test program. A test program still running shortly before the time CTest
// gives it (QUILLORY_TEST_TIMEOUT, in seconds, set beside the test's TIMEOUT) prints where each of
// its threads stands, through gdb, the main thread first, and aborts: the log then names the place
// where it hangs instead of only CTest's "Timeout". A program that ends in time never hears of it; one run by hand,
// without the variable, has none.
//
// What it does once it fires is prepared at the start: it may not allocate (a hung thread may hold
// the allocator's lock), and gdb, which stops every thread of the program while it reads them, is
// run under timeout(1), so that neither gdb nor this can keep the program from ending.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct Prepared
{
    char gdb[PATH_MAX] = "";
    char timeout[PATH_MAX] = "";
    char pid[16] = "";
    char gdbSeconds[16] = "";
    char firing[256] = "";
};

Prepared prepared;

void say(const char* text)
{
    for (size_t done = 0, size = std::strlen(text); done < size;) {
        const ssize_t n = write(STDERR_FILENO, text + done, size - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

bool findOnPath(const char* name, char* found)
{
    const char* path = std::getenv("PATH");
    for (const char* folder = path; folder && *folder;) {
        const char* end = std::strchr(folder, ':');
        const size_t length = end ? size_t(end - folder) : std::strlen(folder);
        if (length > 0 && length + std::strlen(name) + 2 < PATH_MAX) {
            std::snprintf(found, PATH_MAX, "%.*s/%s", int(length), folder, name);
            if (access(found, X_OK) == 0)
                return true;
        }
        folder = end ? end + 1 : nullptr;
    }
    found[0] = '\0';
    return false;
}

// Every thread's stack, on stderr: the main thread's (gdb's thread 1, the one it attaches to) first,
// where the tests wait, alone and before gdb reads the others, so that it is in the log even when
// gdb's bound cuts the others short (on a busy machine gdb may need most of a minute for them all).
void printStacks()
{
    if (!prepared.gdb[0] || !prepared.timeout[0]) {
        say("*** gdb (or timeout) is not installed: no stacks to show\n");
        return;
    }
    // Where only a program's ancestors may trace it, gdb (a child) is let in.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // gdb stops the program while it reads it, and one cut short by its bound may leave it
        // stopped for good (holding CTest's output until CTest's own end): once gdb has ended,
        // however it ended, the program is let go on.
        const pid_t gdb = fork();
        if (gdb == 0) {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            const char* argv[] = {prepared.timeout, "-k", "3", prepared.gdbSeconds, prepared.gdb,
                                  "-p", prepared.pid, "-batch", "-nx", "-iex", "set debuginfod enabled off",
                                  "-ex", "set pagination off", "-ex", "echo *** The main thread:\\n", "-ex", "bt",
                                  "-ex", "echo *** Every thread:\\n", "-ex", "thread apply all -ascending bt", nullptr};
            execv(argv[0], const_cast<char**>(argv));
            _exit(127);
        }
        if (gdb > 0)
            while (waitpid(gdb, nullptr, 0) < 0 && errno == EINTR) {
            }
        kill(self, SIGCONT);
        _exit(0);
    }
    if (child > 0)
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
}

// The programs this one started (a server, a window manager, another program under test) would
// live on without it, holding CTest's output open: each is killed outright, as one that is stopped
// (an X server or a window manager stopped to slow it down) takes no other signal. /proc is read
// with the system's own calls, as opendir() allocates.
void endChildren()
{
    const pid_t self = getpid();
    const int processes = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (processes < 0)
        return;
    alignas(8) char entries[8192];
    for (;;) {
        const long n = syscall(SYS_getdents64, processes, entries, sizeof entries);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            struct Entry
            {
                std::uint64_t inode;
                std::int64_t next;
                unsigned short length;
                unsigned char type;
                char name[1];
            };
            const auto* entry = reinterpret_cast<const Entry*>(entries + at);
            at += entry->length;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%s/stat", entry->name);
            const int fd = open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            char stat[512];
            const ssize_t got = read(fd, stat, sizeof stat - 1);
            close(fd);
            if (got <= 0)
                continue;
            stat[got] = '\0';
            // pid (name) state ppid ...: the name may hold anything but the last ')'.
            const char* afterName = std::strrchr(stat, ')');
            int parent = 0;
            char state = 0;
            if (afterName && std::sscanf(afterName + 1, " %c %d", &state, &parent) == 2 && parent == self)
                kill(pid_t(std::atoi(entry->name)), SIGKILL);
        }
    }
    close(processes);
}

[[noreturn]] void fire()
{
    say(prepared.firing);
    printStacks();
    say("*** Watchdog: the program aborts now.\n");
    endChildren();
    // No crash handler of Qt Test's (it would run gdb again, without bound), no core to write.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigaction(SIGABRT, &plain, nullptr);
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::abort();
}

struct Watchdog
{
    Watchdog()
    {
        const char* given = std::getenv("QUILLORY_TEST_TIMEOUT");
        const int limit = given ? std::atoi(given) : 0;
        if (limit <= 0)
            return;
        // Time for gdb and a word before CTest's own end, enough for gdb on a machine at a load of
        // 40; the test before that. A program takes well under half its time, so this comes late.
        const int margin = std::min(75, limit / 4);
        const int firesAfter = limit - margin;
        findOnPath("gdb", prepared.gdb);
        findOnPath("timeout", prepared.timeout);
        std::snprintf(prepared.pid, sizeof prepared.pid, "%d", int(getpid()));
        std::snprintf(prepared.gdbSeconds, sizeof prepared.gdbSeconds, "%d", std::max(1, margin - 12));
        char self[PATH_MAX] = "";
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        self[std::max<ssize_t>(n, 0)] = '\0';
        std::snprintf(prepared.firing, sizeof prepared.firing,
                      "\n*** Watchdog: %s has run %d s of the %d s it is given; every thread's stack follows, the main thread's first.\n",
                      std::strrchr(self, '/') ? std::strrchr(self, '/') + 1 : "the test", firesAfter, limit);
        const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(firesAfter);
        std::thread([due] {
            std::this_thread::sleep_until(due);
            fire();
        }).detach();
    }
};

const Watchdog watchdog;

} // namespace
