/*
 * Starts a program with its three standard streams redirected to files, then blocks until it ends
 * and reports its exit code, wall time and peak memory. The calling thread reaps the child while a
 * second thread watches the time limit; they share two flags, a mutex and a condition variable.
 * The watchdog must be joined before the result is filled in, because it may have set the killed
 * flag.
 */
#include "ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

QByteArray nullDevice()
{
    return QFile::encodeName(QStringLiteral("/dev/null"));
}

// The result points into the byte arrays' own buffers, so the strings must outlive it and stay
// unchanged. The closing null marks the end of the list for the spawn call.
std::vector<char *> pointers(std::vector<QByteArray> &strings)
{
    std::vector<char *> result;
    for (QByteArray &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}

ChildProcess::Result ChildProcess::run(const QString &program, const QStringList &arguments,
    const QStringList &environment, const QString &outputFile, const QString &errorFile, int timeLimitSeconds,
    const QString &inputFile)
{
    std::vector<QByteArray> argv { QFile::encodeName(program) };
    for (const QString &a : arguments)
        argv.push_back(a.toLocal8Bit());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : environment) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // Splitting at the first equals sign turns A=b=c into the name A and the value b=c. A pair
        // replaces an inherited variable of the same name.
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    std::vector<QByteArray> envp;
    for (const QString &pair : env.toStringList())
        envp.push_back(pair.toLocal8Bit());
    std::vector<char *> argPointers = pointers(argv);
    std::vector<char *> envPointers = pointers(envp);
    const QByteArray in = inputFile.isEmpty() ? nullDevice() : QFile::encodeName(inputFile);
    const QByteArray out = outputFile.isEmpty() ? nullDevice() : QFile::encodeName(outputFile);
    const QByteArray err = errorFile.isEmpty() ? nullDevice() : QFile::encodeName(errorFile);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Errors are appended, so messages of earlier runs stay, whereas standard output starts empty
    // each time.
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);

    Result result;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argPointers[0], &actions, nullptr, argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;

    // A program that hangs (a message box nobody answers) is killed once the time limit is over.
    std::mutex mutex;
    std::condition_variable reaped;
    bool done = false;
    bool killed = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before sleeping, so a child reaped before this thread gets here
        // is not missed.
        if (!reaped.wait_for(lock, std::chrono::seconds(timeLimitSeconds), [&] { return done; })) {
            killed = true;
            kill(pid, SIGKILL);
        }
    });

    int status = 0;
    struct rusage usage { };
    pid_t waited = -1;
    do {
        // wait4 yields the usage of this child alone; a signal that interrupts the wait only
        // repeats it.
        waited = wait4(pid, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    result.nanoseconds = timer.nsecsElapsed();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    reaped.notify_one();
    watchdog.join();

    result.finished = waited == pid && !killed && WIFEXITED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakResidentBytes = qint64(usage.ru_maxrss) * 1024; // kilobytes on Linux
    return result;
}
