#include "platform/CurlRunner.h"

#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <mutex>

// What the two threads share. wanted is the serial of the transfer whose work still counts;
// jobs wait in their own queue and cross over under the mutex, which also guards the multi
// handle, published while a transfer waits in it so that a cancel can wake it.
struct CurlRunner::Shared
{
    std::atomic<quint64> wanted{0};
    std::mutex mutex;
    std::deque<std::pair<quint64, Job>> jobs;
    CURLM* multi = nullptr;

    void push(quint64 serial, Job job)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        jobs.emplace_back(serial, std::move(job));
    }

    bool pop(quint64* serial, Job* job)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (jobs.empty())
            return false;
        *serial = jobs.front().first;
        *job = std::move(jobs.front().second);
        jobs.pop_front();
        return true;
    }

    void wake()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (multi)
            curl_multi_wakeup(multi);
    }
};

// Lives on the runner's thread and runs the jobs posted to it, in order.
class CurlRunner::Worker : public QObject
{
    Q_OBJECT

public:
    explicit Worker(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    // Runs the next waiting job; the runner posts one call of this for each job it queues.
    void runNext()
    {
        quint64 serial = 0;
        Job job;
        if (!m_shared->pop(&serial, &job))
            return;
        Transfer transfer(this, serial, m_shared.get());
        Outcome outcome{CURLE_ABORTED_BY_CALLBACK, {}};
        if (!transfer.cancelled())
            outcome = job(transfer);
        emit finished(serial, outcome.code, outcome.detail);
    }

signals:
    void reported(quint64 serial, const QString& line);
    void finished(quint64 serial, int code, const QString& detail);

private:
    std::shared_ptr<Shared> m_shared;
};

namespace {

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const CurlRunner::Transfer*>(user)->cancelled() ? 1 : 0;
}

} // namespace

CurlRunner::Transfer::Transfer(QObject* worker, quint64 serial, Shared* shared)
    : m_worker(worker)
    , m_serial(serial)
    , m_shared(shared)
{
}

bool CurlRunner::Transfer::cancelled() const
{
    return m_shared->wanted.load() != m_serial;
}

void CurlRunner::Transfer::report(const QString& line)
{
    emit static_cast<Worker*>(m_worker)->reported(m_serial, line);
}

int CurlRunner::Transfer::perform(void* easy)
{
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);

    // The multi interface rather than curl_easy_perform: its wait can be woken by a cancel.
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, easy);
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->multi = multi;
    }
    int result = CURLE_OK;
    int running = 1;
    while (running) {
        if (cancelled()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    if (!running) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                result = message->data.result;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->multi = nullptr;
    }
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    return result;
}

CurlRunner::CurlRunner(QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    // Before the first worker thread exists: libcurl's global set-up is not thread-safe.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);

    m_worker = new Worker(m_shared);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &Worker::reported, this, [this](quint64 serial, const QString& line) {
        if (serial == m_current)
            emit reported(line);
    });
    connect(m_worker, &Worker::finished, this, [this](quint64 serial, int code, const QString& detail) {
        if (serial != m_current)
            return;
        m_current = 0;
        emit finished(code, detail);
    });
    m_thread.setObjectName(QStringLiteral("curl"));
}

CurlRunner::~CurlRunner()
{
    cancel();
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait(); // the worker deletes itself as its thread ends
    } else {
        delete m_worker;
    }
}

void CurlRunner::start(Job job)
{
    if (!m_thread.isRunning())
        m_thread.start();
    m_current = ++m_lastSerial;
    m_shared->wanted.store(m_current);
    m_shared->wake();
    m_shared->push(m_current, std::move(job));
    QMetaObject::invokeMethod(m_worker, &Worker::runNext, Qt::QueuedConnection);
}

bool CurlRunner::fitsOneCommandLine(const QString& text)
{
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0));
}

void CurlRunner::cancel()
{
    m_current = 0;
    m_shared->wanted.store(0);
    m_shared->wake();
}

#include "CurlRunner.moc"
