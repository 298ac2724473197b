/*
 * Runs a callable on a fresh thread and makes it look like a direct call. The Job on the caller's
 * stack carries the callable in and any exception out; joining before reading it keeps the
 * pointers valid and makes the failure visible here.
 */
#include "support/small_stack.h"

#include <exception>
#include <stdexcept>

#ifdef _WIN32
#include <thread>
#else
#include <pthread.h>
#endif

namespace hub::test {
namespace {
struct Job {
    const std::function<void()>* fn;
    std::exception_ptr failure;
};

void run_job(Job& job) {
    // An exception that left a std::thread's function would end the whole process, so it is stored
    // for the caller instead.
    try {
        (*job.fn)();
    } catch (...) {
        job.failure = std::current_exception();
    }
}
}  // namespace

void run_on_small_stack(const std::function<void()>& fn, std::size_t stack_bytes) {
    Job job{&fn, nullptr};
#ifdef _WIN32
    // A new thread's stack on Windows is the executable's default, 1 MiB, like the main thread's.
    (void)stack_bytes;
    std::thread([&job] { run_job(job); }).join();
#else
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (pthread_attr_setstacksize(&attr, stack_bytes) != 0) {
        pthread_attr_destroy(&attr);
        throw std::runtime_error("the stack size was refused");
    }
    pthread_t thread;
    const int rc = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            run_job(*static_cast<Job*>(p));
            return nullptr;
        },
        &job);
    // Destroyed before the result is checked, so the failing path releases it too.
    pthread_attr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("the thread could not be started");
    pthread_join(thread, nullptr);
#endif
    if (job.failure) std::rethrow_exception(job.failure);
}
}  // namespace hub::test
