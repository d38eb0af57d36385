// A mutex and a condition variable that Clang's thread-safety analysis
// (-Wthread-safety) knows, as the standard library's are not marked: the
// state a Mutex guards is named with GUARDED_BY, a function that needs it
// held with REQUIRES. Other compilers ignore the marks.
#ifndef KORVEN_SUPPORT_MUTEX_H_
#define KORVEN_SUPPORT_MUTEX_H_

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define KORVEN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KORVEN_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) KORVEN_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY KORVEN_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) KORVEN_THREAD_ANNOTATION(guarded_by(x))
#define REQUIRES(...) KORVEN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) KORVEN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) KORVEN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) KORVEN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace support {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds a Mutex for its scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_->lock(); }
  ~MutexLock() RELEASE() { mutex_->unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* const mutex_;
};

// A condition variable of one Mutex. wait() lets the mutex go while it
// sleeps and holds it again when it returns, which may be without a
// signal: the caller waits in a loop on its condition.
class CondVar {
 public:
  explicit CondVar(Mutex* mutex) : mutex_(mutex) {}
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // REQUIRES: the mutex held.
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_->mutex_, std::adopt_lock);
    condition_.wait(lock);
    lock.release();
  }
  void signalAll() { condition_.notify_all(); }

 private:
  Mutex* const mutex_;
  std::condition_variable condition_;
};

}  // namespace support

#endif  // KORVEN_SUPPORT_MUTEX_H_
