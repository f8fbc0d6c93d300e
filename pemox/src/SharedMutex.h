// A mutex the daemon shares with every process it forks afterwards: it lies
// in an anonymous shared mapping, so no other program can reach it, and it is
// robust, so a sender child that dies holding it does not stop the others.
#pragma once

#include <pthread.h>

class SharedMutex {
public:
    SharedMutex();
    ~SharedMutex();
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    // False when the mutex could not be had (its mapping failed at start).
    bool lock();
    void unlock();

    // Holds the mutex for one scope; held() says whether it was had.
    class Guard {
    public:
        explicit Guard(SharedMutex& mutex) : mutex_(mutex), held_(mutex.lock()) {}
        ~Guard()
        {
            if (held_) {
                mutex_.unlock();
            }
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        bool held() const { return held_; }

    private:
        SharedMutex& mutex_;
        bool held_;
    };

private:
    pthread_mutex_t* mutex_;
};
