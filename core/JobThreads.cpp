#include "JobThreads.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace jobthreads {

namespace {

struct Job
{
    std::atomic_bool stop{false};
    bool done = false; // under registryMutex
    std::thread thread;
};

// Never destroyed: a thread that stopAll() left to end alone may finish after
// the program's statics are gone.
std::mutex &registryMutex = *new std::mutex;
std::condition_variable &jobEnded = *new std::condition_variable;

// A program that never called stopAll() (a test, an early exit) still ends its
// threads before they are destroyed: a joinable std::thread would terminate it.
struct Registry : std::list<std::shared_ptr<Job>>
{
    ~Registry()
    {
        for (const auto &job : *this)
            job->stop = true;
        for (const auto &job : *this)
            if (job->thread.joinable())
                job->thread.join();
    }
};
Registry jobs;

// Joins the threads whose work has returned; callers hold registryMutex.
void joinEnded()
{
    for (auto it = jobs.begin(); it != jobs.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

void start(std::function<void(const std::atomic_bool &stop)> work)
{
    auto job = std::make_shared<Job>();
    std::lock_guard<std::mutex> lock(registryMutex);
    joinEnded();
    job->thread = std::thread([job, work = std::move(work)] {
        work(job->stop);
        std::lock_guard<std::mutex> lock(registryMutex);
        job->done = true;
        jobEnded.notify_all();
    });
    jobs.push_back(job);
}

bool stopAll(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(registryMutex);
    for (const auto &job : jobs)
        job->stop = true;
    const bool all = jobEnded.wait_until(lock, deadline, [] {
        for (const auto &job : jobs)
            if (!job->done)
                return false;
        return true;
    });
    joinEnded();
    // Threads that did not end in time keep their job alive and end alone.
    for (const auto &job : jobs)
        job->thread.detach();
    jobs.clear();
    return all;
}

int running()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    joinEnded();
    return int(jobs.size());
}

} // namespace jobthreads
