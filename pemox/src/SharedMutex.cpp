/*
 * Creates a robust, process-shared mutex in memory that forked children inherit, and recovers it
 * when its holder dies. A failed mapping leaves a null pointer, which lock reports as false.
 */
#include "SharedMutex.h"

#include <cerrno>
#include <sys/mman.h>

SharedMutex::SharedMutex()
{
    void* page = mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        mutex_ = nullptr;
        return;
    }
    mutex_ = static_cast<pthread_mutex_t*>(page);
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

SharedMutex::~SharedMutex()
{
    if (mutex_ != nullptr) {
        munmap(mutex_, sizeof(pthread_mutex_t));
    }
}

bool SharedMutex::lock()
{
    if (mutex_ == nullptr) {
        return false;
    }
    const int result = pthread_mutex_lock(mutex_);
    // A holder that died mid-line leaves at most that line unfinished; the
    // other writers go on.
    if (result == EOWNERDEAD) {
        // Without this call the next unlock would make the mutex unusable for good, and later
        // locks would fail.
        pthread_mutex_consistent(mutex_);
        return true;
    }
    return result == 0;
}

// Call only after lock returned true; mutex_ may be null otherwise.
void SharedMutex::unlock()
{
    pthread_mutex_unlock(mutex_);
}
